#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"

namespace orvane {

// Opens report channels to keyboards.
class ReportChannelProvider {
 public:
  virtual ~ReportChannelProvider() = default;

  // Opens the keyboard's interface that exposes `usagePage`; `reportID` picks
  // the output report (and so the channel's output report length). The caller
  // must close the channel. Fails with OrvaneError deviceNotFound,
  // interfaceNotFound, accessDenied, openFailed or ioFailed (interface held by
  // key capture); an exclusive provider adds deviceBusy, and gives up with
  // CancellationError when `stop` is requested while it waits.
  virtual std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard,
                                                        std::uint16_t usagePage,
                                                        std::uint8_t reportID,
                                                        std::stop_token stop) = 0;
};

}  // namespace orvane
