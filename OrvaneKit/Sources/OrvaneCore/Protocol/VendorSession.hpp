#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/DeviceState/BatteryStatus.hpp"
#include "OrvaneCore/DeviceState/DeviceStatusBlock.hpp"
#include "OrvaneCore/DeviceState/KeyboardConfiguration.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/DeviceState/VendorSnapshot.hpp"
#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Protocol/ProfileUpdate.hpp"
#include "OrvaneCore/Protocol/VendorCommand.hpp"

namespace orvane {

// Runs the vendor report protocol over one open channel of a keyboard's vendor
// interface. It neither opens nor closes the channel and keeps nothing between
// calls; copies share the channel. One task uses a session at a time, with at
// most one request outstanding.
//
// Cancellation: every operation observes the stop token of the current task
// (TaskContext::current().stopToken) before each chunk, before each profile
// block, before beginConfig and inside the reply wait of every exchange except
// endConfig, and then throws CancellationError.
//
// Configuration space: byte 0 is the active profile; the 64-byte block of
// profile p starts at offset 64 × p.
class VendorSession {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static constexpr int kProfileBlockLength = 64;

  VendorSession(std::shared_ptr<HIDReportChannel> channel, std::uint8_t reportID,
                std::chrono::nanoseconds replyTimeout, Diagnostics diagnostics);

  const std::shared_ptr<HIDReportChannel>& channel() const { return channel_; }
  std::uint8_t reportID() const { return reportID_; }
  std::chrono::nanoseconds replyTimeout() const { return replyTimeout_; }
  const Diagnostics& diagnostics() const { return diagnostics_; }

  // 56 bytes of readDeviceStatus at offset 0, decoded.
  DeviceStatusBlock readStatus() const;
  // 6 bytes of readBattery at offset 0, decoded.
  BatteryStatus readBattery() const;
  // The byte at offset 0 (0-255).
  int readActiveProfile() const;
  // The 64-byte block of profile `index` (0 up to 1022, so that the block fits
  // the 16-bit offsets; std::invalid_argument otherwise).
  ProfileConfig readProfile(int index) const;
  // The block of the profile that readActiveProfile() names.
  ProfileConfig readActiveProfileConfig() const;
  // The active profile, then the blocks of profiles 0 … profileCount − 1 and of
  // the active profile when it lies beyond; profileCount must not be negative.
  KeyboardConfiguration readConfiguration(int profileCount) const;
  // Battery and status (in this order, only with includeDeviceInfo), then the
  // whole configuration.
  VendorSnapshot snapshot(int profileCount, bool includeDeviceInfo) const;
  // Battery and status as snapshot() reads them, then only the active profile.
  VendorSnapshot activeSnapshot(bool includeDeviceInfo) const;
  // beginConfig, one write of the byte `index` (0-255) at offset 0, endConfig.
  void activateProfile(int index) const;
  // Reads the block, writes the ranges the patch changes (gap 2) between
  // beginConfig and endConfig and reads the block back. Nothing changed:
  // nothing is sent after the read and `written` is false. The read-back block
  // is returned as read, not compared.
  ProfileUpdate update(int profile, const ProfilePatch& patch) const;

  // Runs `body` between beginConfig and endConfig. A failure of beginConfig
  // ends it there. endConfig is sent (without cancellation) whatever the body
  // did; the body's error wins over endConfig's, which is dropped then.
  template <class Body>
  std::invoke_result_t<Body&> configure(Body&& body) const;

  // Building blocks.

  // `length` bytes from `offset` in requests of at most 56 bytes; nothing is
  // sent for a length below 1. Offsets beyond 0xFFFF: std::invalid_argument.
  Bytes read(VendorCommand command, int length, int offset) const;
  // `bytes` from `offset` in writeConfig requests of at most 56 bytes, each
  // reply validated; nothing is sent for no bytes.
  void write(std::span<const std::uint8_t> bytes, int offset) const;
  // One beginConfig or endConfig request, its reply validated; traced as
  // configurationBegin or configurationEnd.
  void control(VendorCommand command, bool cancellable) const;
  // One traced request/reply exchange (vendorExchange, with the command byte).
  Bytes exchange(std::span<const std::uint8_t> request, bool cancellable) const;
  // The untraced exchange: drops queued input, sends, then takes replies until
  // one matches or replyTimeout (from the end of the send, on the continuous
  // clock) has passed; replies that do not match are dropped. No match in
  // time: OrvaneError::timeout("命令 0x%02X 无回复") with the command byte.
  Bytes transact(std::span<const std::uint8_t> request, bool cancellable) const;

 private:
  std::shared_ptr<HIDReportChannel> channel_;
  std::uint8_t reportID_;
  std::chrono::nanoseconds replyTimeout_;
  Diagnostics diagnostics_;
};

template <class Body>
std::invoke_result_t<Body&> VendorSession::configure(Body&& body) const {
  using Result = std::invoke_result_t<Body&>;
  checkCancellation(TaskContext::current().stopToken);
  control(VendorCommand::beginConfig, true);
  auto endAfterFailure = [this] {
    try {
      control(VendorCommand::endConfig, false);
    } catch (const std::exception&) {
      // The body's error is the one to report.
    }
  };
  if constexpr (std::is_void_v<Result>) {
    try {
      body();
    } catch (...) {
      endAfterFailure();
      throw;
    }
    control(VendorCommand::endConfig, false);
  } else {
    std::optional<Result> result;
    try {
      result.emplace(body());
    } catch (...) {
      endAfterFailure();
      throw;
    }
    control(VendorCommand::endConfig, false);
    return std::move(*result);
  }
}

}  // namespace orvane
