/*
 * Implements the inspector's four read operations. Each runs inside a diagnostics trace named for
 * the operation, using the current origin, and resolves the keyboard's model inside that trace.
 * snapshot, battery and configuration go through withVendorSession on the model's vendor
 * interface. firmwareStatus opens the model's update interface for a FirmwareFlasher. Model checks
 * that can refuse a request run before any channel is opened.
 */
#include "OrvaneCore/Protocol/KeyboardInspector.hpp"
#include "OrvaneCore/Domain/OpenedChannel.hpp"

#include <stdexcept>
#include <utility>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorSession.hpp"

namespace orvane {

namespace {}  // namespace

KeyboardInspector::KeyboardInspector(std::shared_ptr<ReportChannelProvider> channels,
                                     Diagnostics diagnostics)
    : channels_(std::move(channels)), diagnostics_(std::move(diagnostics)) {
  // Refusing a null provider here lets every operation dereference channels_ without checking.
  if (!channels_) throw std::invalid_argument("an inspector needs a channel provider");
}

namespace {

// Opens the model's vendor interface, runs `work` with a session over it and
// closes the channel.
template <class Work>
auto withVendorSession(ReportChannelProvider& channels, const Diagnostics& diagnostics,
                       const KeyboardSummary& keyboard, const KeyboardModel& model, Work&& work) {
  // Opens with the current task's stop token, so a stop can interrupt opening the channel.
  OpenedChannel channel(channels.openChannel(
      keyboard.id, model.vendorUsagePage, model.vendorReportID, TaskContext::current().stopToken));
  const VendorSession session(channel.get(), model.vendorReportID, KeyboardInspector::replyTimeout,
                              diagnostics);
  // The work's result is returned as is; its errors propagate out of the trace unchanged.
  return work(session);
}

}  // namespace

VendorSnapshot KeyboardInspector::snapshot(const KeyboardSummary& keyboard) const {
  return diagnostics_.trace(
      DiagnosticOperation::snapshot, currentDiagnosticOriginOrBackground(), [&] {
        const KeyboardModel& model = keyboard.requiredModel();
        return withVendorSession(*channels_, diagnostics_, keyboard, model,
                                 [&](const VendorSession& session) {
                                   // The wireless flag is passed through so the session knows
                                   // whether the battery and status blocks exist on this model.
                                   return session.snapshot(model.profileCount, model.isWireless);
                                 });
      });
}

BatteryStatus KeyboardInspector::battery(const KeyboardSummary& keyboard) const {
  return diagnostics_.trace(
      DiagnosticOperation::battery, currentDiagnosticOriginOrBackground(), [&] {
        const KeyboardModel& model = keyboard.requiredModel();
        // Refused inside the trace, so a wired keyboard is recorded as a failed battery operation
        // without any channel being opened.
        if (!model.isWireless) {
          throw OrvaneError::unsupportedSetting(model.name + " 是有线键盘，没有电量");
        }
        // readBattery checks for cancellation before its one request and
        // while the reply is awaited.
        return withVendorSession(
            *channels_, diagnostics_, keyboard, model,
            [](const VendorSession& session) { return session.readBattery(); });
      });
}

KeyboardConfiguration KeyboardInspector::configuration(const KeyboardSummary& keyboard) const {
  return diagnostics_.trace(
      DiagnosticOperation::configurationRead, currentDiagnosticOriginOrBackground(), [&] {
        const KeyboardModel& model = keyboard.requiredModel();
        return withVendorSession(*channels_, diagnostics_, keyboard, model,
                                 [&](const VendorSession& session) {
                                   return session.readConfiguration(model.profileCount);
                                 });
      });
}

DeviceFirmwareStatus KeyboardInspector::firmwareStatus(const KeyboardSummary& keyboard) const {
  return diagnostics_.trace(
      DiagnosticOperation::firmwareStatus, currentDiagnosticOriginOrBackground(), [&] {
        const KeyboardModel& model = keyboard.requiredModel();
        // An absent ota entry means the model has no update interface to query.
        if (!model.ota) {
          throw OrvaneError::unsupportedSetting(model.name + " 的固件不走 Telink OTA 接口");
        }
        // One stop token serves both opening the channel and the flasher's read, so a single stop
        // ends either step.
        const std::stop_token stop = TaskContext::current().stopToken;
        OpenedChannel channel(
            channels_->openChannel(keyboard.id, model.ota->usagePage, model.ota->reportID, stop));
        const FirmwareFlasher flasher(channel.get(), model.ota->reportID, firmwareTimeouts,
                                      diagnostics_);
        return flasher.readVersion(stop);
      });
}

}  // namespace orvane
