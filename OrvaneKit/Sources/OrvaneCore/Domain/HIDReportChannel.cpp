/*
 * Guards the public send so that subclass sendReport implementations never see an empty report.
 */
#include "OrvaneCore/Domain/HIDReportChannel.hpp"

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

void HIDReportChannel::send(std::span<const std::uint8_t> report) {
  if (report.empty()) throw OrvaneError::ioFailed("报告为空，缺少报告 ID");
  sendReport(report);
}

}  // namespace orvane
