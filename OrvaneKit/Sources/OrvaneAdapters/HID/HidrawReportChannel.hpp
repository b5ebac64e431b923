#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <vector>

#include "OrvaneAdapters/HID/HidrawEventLoop.hpp"
#include "OrvaneAdapters/HID/HidrawLoopState.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/HID/ReportMailbox.hpp"

namespace orvane {

// A report channel over one hidraw node: the design's platform report
// channel. Output reports are written to the node on the HID thread (report
// ID first, as hidraw expects); every input report the node delivers goes
// into the channel's mailbox, from which one reader takes replies. An
// interface carries one open channel at a time. Closing, dropping the channel
// or unplugging the keyboard fail a waiting receive with `disconnected`.
class HidrawReportChannel final : public HIDReportChannel {
 public:
  // The text of a second channel on an interface that carries one.
  static constexpr const char* kInterfaceBusyText = "接口正被另一个操作占用";

  // On the HID thread: opens a channel on `interface`. `usagePage` and
  // `reportID` choose the output report length and the expected input IDs.
  // Throws OrvaneError ioFailed (interface busy), accessDenied or openFailed.
  static std::shared_ptr<HidrawReportChannel> open(HidrawLoopState::Interface& interface,
                                                   std::uint16_t usagePage, std::uint8_t reportID,
                                                   std::shared_ptr<HidrawLoopState> state);

  ~HidrawReportChannel() override;

  int outputReportLength() const override { return outputReportLength_; }
  std::set<std::uint8_t> inputReportIDs() const override { return inputReportIDs_; }
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds timeout,
                                                   std::stop_token stop) override;
  void discardPending() override;
  void close() override;

 protected:
  void sendReport(std::span<const std::uint8_t> report) override;

 private:
  struct Resources;

  HidrawReportChannel(int outputReportLength, std::set<std::uint8_t> inputReportIDs,
                      std::shared_ptr<HidrawEventLoop> loop, std::shared_ptr<Resources> resources);

  int outputReportLength_;
  std::set<std::uint8_t> inputReportIDs_;
  std::shared_ptr<HidrawEventLoop> loop_;
  std::shared_ptr<Resources> resources_;
};

}  // namespace orvane
