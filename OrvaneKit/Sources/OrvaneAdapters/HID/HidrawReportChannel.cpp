/*
 * Opens, drives and releases one report channel on a hidraw interface. open runs on the HID
 * thread: it rejects a busy interface, derives the output length and input IDs from the descriptor
 * summary and counts a user with openDevice. It then registers, under one token, a sink that feeds
 * the mailbox and a removal observer. sendReport writes through the loop on the HID thread, while
 * receive and discardPending go straight to the mailbox. Resources holds what release must undo,
 * and both close and the destructor send release to the HID thread.
 */
#include "OrvaneAdapters/HID/HidrawReportChannel.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

// Shared by the channel, its report sink and its removal observer; touched
// on the HID thread only, except the mailbox, which guards itself.
struct HidrawReportChannel::Resources {
  std::shared_ptr<HidrawLoopState> state;
  std::uint64_t registryID = 0;
  std::shared_ptr<ReportMailbox> mailbox;
  HidrawLoopState::Token token = 0;
  // Cleared by release or by the removal observer; after that, sends fail with disconnected and
  // release does nothing.
  bool isOpen = true;

  // Undoes the opening, once; also after the interface went away.
  void release() {
    if (!isOpen) return;
    isOpen = false;
    mailbox->close();
    state->setReportSink(registryID, token, nullptr);
    state->removeRemovalObserver(registryID, token);
    state->closeDevice(registryID);
    state->busyInterfaces.erase(registryID);
  }
};

std::shared_ptr<HidrawReportChannel> HidrawReportChannel::open(
    HidrawLoopState::Interface& interface, std::uint16_t usagePage, std::uint8_t reportID,
    std::shared_ptr<HidrawLoopState> state) {
  const std::uint64_t registryID = interface.registryID;
  // Checked before openDevice, so a refused second channel counts no user and leaves nothing to
  // undo.
  if (state->busyInterfaces.count(registryID)) throw OrvaneError::ioFailed(kInterfaceBusyText);

  const HIDInterfaceSummary& summary = interface.summary;
  int outputReportLength = summary.maxOutputReportSize;
  std::set<std::uint8_t> inputReportIDs;
  // Only the first collection on usagePage is used. Say it declares output reports {1: 33, 2: 65}:
  // reportID 2 gives length 65, and reportID 5 gives that collection's largest, also 65. A
  // collection with no output reports keeps the interface-wide maximum. Its input report IDs
  // become the expected IDs.
  for (const auto& collection : summary.collections) {
    if (collection.usage.page != usagePage) continue;
    if (auto found = collection.outputReports.find(reportID);
        found != collection.outputReports.end()) {
      outputReportLength = found->second;
    } else if (!collection.outputReports.empty()) {
      outputReportLength = 0;
      for (const auto& [id, size] : collection.outputReports) {
        outputReportLength = std::max(outputReportLength, size);
      }
    }
    for (const auto& [id, size] : collection.inputReports) inputReportIDs.insert(id);
    break;
  }
  // When no collection matches, or the match has no input reports, replies are expected under the
  // requested report ID.
  if (inputReportIDs.empty()) inputReportIDs.insert(reportID);

  // Opened before any registration, so a throw here leaves no sink, observer or busy mark behind.
  state->openDevice(interface);

  auto resources = std::make_shared<Resources>();
  resources->state = state;
  resources->registryID = registryID;
  resources->mailbox =
      std::make_shared<ReportMailbox>(state->diagnostics(), TraceContext::current());
  resources->token = state->newToken();

  state->setReportSink(registryID, resources->token,
                       [mailbox = resources->mailbox](const HidrawLoopState::Bytes& report) {
                         mailbox->deliver(report);
                       });
  state->addRemovalObserver(registryID, resources->token,
                            [weak = std::weak_ptr<Resources>(resources)] {
                              auto held = weak.lock();
                              if (!held || !held->isOpen) return;
                              // The service has dropped the node's entries
                              // itself; only the reader is left to wake.
                              held->isOpen = false;
                              held->mailbox->close();
                            });
  state->busyInterfaces.insert(registryID);
  // Built with new because the constructor is private, which make_shared cannot reach.
  return std::shared_ptr<HidrawReportChannel>(new HidrawReportChannel(
      outputReportLength, std::move(inputReportIDs), state->sharedLoop(), std::move(resources)));
}

HidrawReportChannel::HidrawReportChannel(int outputReportLength,
                                         std::set<std::uint8_t> inputReportIDs,
                                         std::shared_ptr<HidrawEventLoop> loop,
                                         std::shared_ptr<Resources> resources)
    : outputReportLength_(outputReportLength),
      inputReportIDs_(std::move(inputReportIDs)),
      loop_(std::move(loop)),
      resources_(std::move(resources)) {}

// The posted lambda holds its own reference to Resources, so release still runs after the channel
// is freed; after an earlier close, it finds isOpen false and does nothing.
HidrawReportChannel::~HidrawReportChannel() {
  // Frees the interface soon after, without waiting for the HID thread.
  loop_->post([resources = resources_] { resources->release(); });
}

void HidrawReportChannel::sendReport(std::span<const std::uint8_t> report) {
  auto resources = resources_;
  const Diagnostics& diagnostics = loop_->diagnostics();
  loop_->run([&] {
    if (!resources->isOpen) throw OrvaneError::disconnected();
    diagnostics.trace(DiagnosticOperation::hidSend, currentDiagnosticOriginOrBackground(),
                      DiagnosticMetrics{.bytes = report.size()}, [&] {
                        auto* interface = resources->state->interface(resources->registryID);
                        // A missing entry or a closed descriptor means the node went away after
                        // the isOpen check.
                        if (!interface || !interface->fd) throw OrvaneError::disconnected();
                        // The node is non-blocking: a report the device cannot take at once
                        // fails here instead of holding up every other keyboard.
                        ssize_t written = -1;
                        do {
                          written = ::write(interface->fd.get(), report.data(), report.size());
                        } while (written < 0 && errno == EINTR);
                        if (written < 0) {
                          const int error = errno;
                          // These three errnos mean the device is gone and are reported as
                          // disconnected. Any other failure, EAGAIN from a full non-blocking node
                          // included, becomes ioFailed with its errno.
                          if (error == ENODEV || error == EIO || error == ENXIO) {
                            throw OrvaneError::disconnected();
                          }
                          char text[64];
                          std::snprintf(text, sizeof text, "hidraw write errno %d", error);
                          throw OrvaneError::ioFailed(text);
                        }
                        // A partial write is a failure that names both counts, for example "hidraw
                        // write took 8 of 65 bytes".
                        if (static_cast<std::size_t>(written) != report.size()) {
                          char text[80];
                          std::snprintf(text, sizeof text, "hidraw write took %zd of %zu bytes",
                                        written, report.size());
                          throw OrvaneError::ioFailed(text);
                        }
                      });
  });
}

std::optional<std::vector<std::uint8_t>> HidrawReportChannel::receive(
    std::chrono::nanoseconds timeout, std::stop_token stop) {
  // Waits in the mailbox on the caller's thread, not the HID thread; close, drop or removal closes
  // the mailbox and ends the wait.
  return resources_->mailbox->receive(timeout, std::move(stop));
}

void HidrawReportChannel::discardPending() { resources_->mailbox->discardPending(); }

// Runs release on the HID thread through run. Repeated calls and the later destructor find isOpen
// false and change nothing.
void HidrawReportChannel::close() {
  try {
    loop_->run([resources = resources_] { resources->release(); });
  } catch (const OrvaneError&) {
    // The loop is going away; the channel is as closed as it can be.
  }
}

}  // namespace orvane
