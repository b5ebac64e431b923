#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Firmware/FlashProgress.hpp"
#include "OrvaneCore/Firmware/TelinkOTAProtocol.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

namespace orvane {

// Runs the Telink USB OTA exchange with one keyboard over a channel that is
// already open on its update interface: reads the running firmware's version
// and CRC, and transfers a new image with an acknowledgement per data report.
// It opens and closes nothing; the channel belongs to the caller, and the
// flasher assumes it is the channel's only reader while an operation runs.
//
// Every wait is a deadline on the steady clock and gives up with
// CancellationError as soon as the caller's stop token is requested.
class FirmwareFlasher {
 public:
  // The four waits. The flasher takes what it is given; the values in force
  // live with its callers.
  struct Timeouts {
    std::chrono::nanoseconds reply;   // the version reply
    std::chrono::nanoseconds start;   // the reply to the start command
    std::chrono::nanoseconds ack;     // the acknowledgement of each data report
    std::chrono::nanoseconds result;  // the OTA result after the end command

    // What both programs flash and read versions with: reply 2 s, start
    // 15 s, acknowledgement 5 s, result 30 s.
    static constexpr Timeouts standard() {
      return {std::chrono::seconds(2), std::chrono::seconds(15), std::chrono::seconds(5),
              std::chrono::seconds(30)};
    }

    friend bool operator==(const Timeouts&, const Timeouts&) = default;
  };

  // Called for every progress event; the flash goes on once it returns. An
  // exception it throws ends the flash and passes through.
  using Progress = std::function<void(const FlashProgress&)>;

  FirmwareFlasher(std::shared_ptr<HIDReportChannel> channel, TelinkOTAProtocol otaProtocol,
                  Timeouts timeouts, Diagnostics diagnostics);

  // Builds the protocol from `reportID` and the channel's output report
  // length. Throws OrvaneError::incompatibleFirmware (reportTooShort) when the
  // reports are too short for the protocol, before anything is sent.
  FirmwareFlasher(std::shared_ptr<HIDReportChannel> channel, std::uint8_t reportID,
                  Timeouts timeouts, Diagnostics diagnostics);

  // The running firmware's version and CRC. Throws OrvaneError::timeout
  // ("设备未响应固件版本查询") when no version reply arrives within
  // `timeouts.reply`; channel errors pass through. Opens no span: callers
  // trace the read.
  DeviceFirmwareStatus readVersion(std::stop_token stop) const;

  // Transfers `image` and waits for the device's result. Ends with an
  // outcome (confirmed, deviceRebooted, unconfirmed) or throws: the image's
  // checksumMismatch or firmwareFormat (nothing sent), OrvaneError::timeout
  // for a missing reply to the start command or a missing acknowledgement,
  // OrvaneError::otaFailed for a result with a non-zero status, channel
  // errors unchanged, CancellationError.
  FlashOutcome flash(const UpdaterImage& image, const Progress& progress,
                     std::stop_token stop) const;

  const std::shared_ptr<HIDReportChannel>& channel() const noexcept { return channel_; }
  const TelinkOTAProtocol& otaProtocol() const noexcept { return otaProtocol_; }
  const Timeouts& timeouts() const noexcept { return timeouts_; }
  const Diagnostics& diagnostics() const noexcept { return diagnostics_; }

  // The texts of the flasher's time-outs.
  static constexpr const char* kVersionTimeoutText = "设备未响应固件版本查询";
  static constexpr const char* kStartTimeoutText =
      "设备未响应 OTA 开始命令（仍运行原固件，可安全重试）";
  // "第 n/total 个报文无应答", n counting the start command as report 1.
  static std::string unansweredReportText(int report, int totalReports);

 private:
  using Reply = std::vector<std::uint8_t>;

  // The next reply whose first byte is one of the channel's input report IDs,
  // or none when the deadline `timeout` from now passes.
  std::optional<Reply> receiveReply(std::chrono::nanoseconds timeout,
                                    const std::stop_token& stop) const;
  // receiveReply inside an otaACK span.
  std::optional<Reply> acknowledgement(std::chrono::nanoseconds timeout,
                                       const std::stop_token& stop) const;
  FlashOutcome transfer(const UpdaterImage& image, const Progress& progress,
                        const std::stop_token& stop) const;
  FlashOutcome awaitResult(const std::stop_token& stop) const;
  void report(const Progress& progress, const FlashProgress& event) const;

  std::shared_ptr<HIDReportChannel> channel_;
  TelinkOTAProtocol otaProtocol_;
  Timeouts timeouts_;
  Diagnostics diagnostics_;
};

}  // namespace orvane
