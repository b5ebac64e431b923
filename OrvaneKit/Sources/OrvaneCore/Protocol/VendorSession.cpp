/*
 * Drives the vendor protocol through one HIDReportChannel. Every request goes through exchange(),
 * which traces transact(), and transact() sends one report and waits for the reply that echoes it.
 * read() and write() split transfers into chunks of at most 56 bytes and check cancellation before
 * each. The profile and snapshot operations are built from read(), while activateProfile() and
 * update() wrap write() in configure() so that writes sit between beginConfig and endConfig.
 * blockOffset() locates profile blocks, and requireTransfer() keeps every transfer inside the
 * 16-bit offset space.
 */
#include "OrvaneCore/Protocol/VendorSession.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Protocol/VendorPacket.hpp"

namespace orvane {

namespace {

constexpr int kStatusLength = 56;
constexpr int kBatteryLength = 6;
// Offsets travel as 16 bits, so a transfer must end at or below 0xFFFF.
constexpr std::int64_t kAddressSpace = std::int64_t{VendorPacket::maxOffset} + 1;
constexpr int kChangeGap = 2;

std::uint8_t commandByte(std::span<const std::uint8_t> request) {
  // A request too short to hold a command yields 0, so the timeout message can still be formatted.
  return request.size() > VendorPacket::commandOffset ? request[VendorPacket::commandOffset] : 0;
}

OrvaneError noReply(std::uint8_t command) {
  char text[64];
  std::snprintf(text, sizeof text, "命令 0x%02X 无回复", static_cast<unsigned>(command));
  return OrvaneError::timeout(text);
}

void requireTransfer(int length, int offset) {
  // Computed in 64 bits so offset + length cannot overflow int; 56 bytes at 0xFFC8 end exactly at
  // 0x10000 and pass, while 57 would throw.
  if (offset < 0 || std::int64_t{offset} + length > kAddressSpace) {
    throw std::invalid_argument("vendor transfer of " + std::to_string(length) +
                                " bytes at offset " + std::to_string(offset) +
                                " leaves the 16-bit address space");
  }
}

int blockOffset(int profile) {
  // 65536 / 64 − 1 = 1023: profile 1023 starts at 65472 and its block ends exactly at the
  // address-space limit.
  constexpr int kLastProfile =
      static_cast<int>(kAddressSpace / VendorSession::kProfileBlockLength) - 1;
  if (profile < 0 || profile > kLastProfile) {
    throw std::invalid_argument("profile index " + std::to_string(profile) +
                                " lies outside the configuration space");
  }
  return profile * VendorSession::kProfileBlockLength;
}

void checkTaskCancellation() { checkCancellation(TaskContext::current().stopToken); }

}  // namespace

VendorSession::VendorSession(std::shared_ptr<HIDReportChannel> channel, std::uint8_t reportID,
                             std::chrono::nanoseconds replyTimeout, Diagnostics diagnostics)
    : channel_(std::move(channel)),
      reportID_(reportID),
      replyTimeout_(replyTimeout),
      diagnostics_(std::move(diagnostics)) {
  if (!channel_) throw std::invalid_argument("a vendor session needs a channel");
}

VendorSession::Bytes VendorSession::transact(std::span<const std::uint8_t> request,
                                             bool cancellable) const {
  // A non-cancellable exchange waits with an empty stop token, so endConfig after a cancelled body
  // still gets its reply.
  const std::stop_token stop = cancellable ? TaskContext::current().stopToken : std::stop_token{};
  // A late reply to an earlier request must never pass for this one's.
  channel_->discardPending();
  channel_->send(request);

  const auto sent = ContinuousClock::now();
  // Saturates at time_point::max() so a very large replyTimeout cannot overflow the addition.
  const auto deadline = replyTimeout_ >= ContinuousClock::time_point::max() - sent
                            ? ContinuousClock::time_point::max()
                            : sent + replyTimeout_;
  for (;;) {
    if (cancellable) checkCancellation(stop);
    // Each receive gets only what is left of the budget: with a 100 ms timeout, a stray report at
    // 30 ms leaves 70 ms for the next receive.
    const auto remaining = deadline - ContinuousClock::now();
    if (remaining <= std::chrono::nanoseconds::zero()) throw noReply(commandByte(request));
    auto reply = channel_->receive(remaining, stop);
    // An empty result from receive() counts as no reply, the same as an expired deadline.
    if (!reply) throw noReply(commandByte(request));
    if (VendorPacket::matches(*reply, request)) return std::move(*reply);
    // Anything else (another report, a late answer) is dropped; the deadline stays.
  }
}

VendorSession::Bytes VendorSession::exchange(std::span<const std::uint8_t> request,
                                             bool cancellable) const {
  // Returns transact()'s reply through the trace, with the command byte recorded as a metric.
  return diagnostics_.trace(DiagnosticOperation::vendorExchange,
                            currentDiagnosticOriginOrBackground(),
                            DiagnosticMetrics{.command = commandByte(request)},
                            [&] { return transact(request, cancellable); });
}

void VendorSession::control(VendorCommand command, bool cancellable) const {
  // Any command other than beginConfig is traced as configurationEnd.
  const auto operation = command == VendorCommand::beginConfig
                             ? DiagnosticOperation::configurationBegin
                             : DiagnosticOperation::configurationEnd;
  const auto request = VendorPacket::command(command, reportID_);
  diagnostics_.trace(operation, currentDiagnosticOriginOrBackground(), [&] {
    const auto reply = exchange(request, cancellable);
    // Only the status matters here; the reply carries no data to return.
    VendorPacket::validate(reply, request);
  });
}

VendorSession::Bytes VendorSession::read(VendorCommand command, int length, int offset) const {
  if (length < 1) return {};
  requireTransfer(length, offset);
  Bytes result;
  result.reserve(static_cast<std::size_t>(length));
  // 64 bytes at offset 128 become two requests, 56 at 128 and 8 at 184, and each payload is
  // appended in order.
  for (int position = 0; position < length;) {
    checkTaskCancellation();
    const int chunk = std::min(length - position, static_cast<int>(VendorPacket::maxPayload));
    const auto request = VendorPacket::request(command, chunk, offset + position, reportID_);
    const auto reply = exchange(request, true);
    const auto data = VendorPacket::payload(reply, request);
    result.insert(result.end(), data.begin(), data.end());
    position += chunk;
  }
  return result;
}

void VendorSession::write(std::span<const std::uint8_t> bytes, int offset) const {
  if (bytes.empty()) return;
  // Checked before narrowing to int, so the cast below cannot overflow; requireTransfer then
  // enforces the exact end bound.
  if (bytes.size() > static_cast<std::size_t>(kAddressSpace)) {
    throw std::invalid_argument("vendor write larger than the address space");
  }
  const int length = static_cast<int>(bytes.size());
  requireTransfer(length, offset);
  for (int position = 0; position < length;) {
    checkTaskCancellation();
    const int chunk = std::min(length - position, static_cast<int>(VendorPacket::maxPayload));
    const auto request = VendorPacket::write(
        bytes.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(chunk)),
        offset + position, reportID_);
    const auto reply = exchange(request, true);
    // Each chunk's reply must match and carry an accepting status before the next chunk is sent; a
    // failure stops the loop with the earlier chunks already written.
    VendorPacket::validate(reply, request);
    position += chunk;
  }
}

DeviceStatusBlock VendorSession::readStatus() const {
  return DeviceStatusBlock::decode(read(VendorCommand::readDeviceStatus, kStatusLength, 0));
}

BatteryStatus VendorSession::readBattery() const {
  return BatteryStatus::decode(read(VendorCommand::readBattery, kBatteryLength, 0));
}

// A read of length 1 returns exactly one byte or throws, so at(0) always finds it.
int VendorSession::readActiveProfile() const { return read(VendorCommand::readConfig, 1, 0).at(0); }

ProfileConfig VendorSession::readProfile(int index) const {
  const int offset = blockOffset(index);
  return ProfileConfig::decode(index, read(VendorCommand::readConfig, kProfileBlockLength, offset));
}

ProfileConfig VendorSession::readActiveProfileConfig() const {
  return readProfile(readActiveProfile());
}

KeyboardConfiguration VendorSession::readConfiguration(int profileCount) const {
  if (profileCount < 0) throw std::invalid_argument("negative profile count");
  const int active = readActiveProfile();
  std::vector<int> indices;
  for (int index = 0; index < profileCount; ++index) indices.push_back(index);
  // With profileCount 3, an active profile 5 reads 0, 1, 2, 5, while an active profile 1 reads
  // only 0, 1, 2, since it is already among them.
  if (active >= profileCount) indices.push_back(active);
  std::vector<ProfileConfig> blocks;
  blocks.reserve(indices.size());
  for (int index : indices) {
    checkTaskCancellation();
    blocks.push_back(readProfile(index));
  }
  return KeyboardConfiguration::decode(active, std::move(blocks));
}

VendorSnapshot VendorSession::snapshot(int profileCount, bool includeDeviceInfo) const {
  VendorSnapshot result;
  if (includeDeviceInfo) {
    result.battery = readBattery();
    result.status = readStatus();
  }
  result.configuration = readConfiguration(profileCount);
  return result;
}

VendorSnapshot VendorSession::activeSnapshot(bool includeDeviceInfo) const {
  VendorSnapshot result;
  if (includeDeviceInfo) {
    result.battery = readBattery();
    result.status = readStatus();
  }
  const int active = readActiveProfile();
  // Only the active block is decoded, so the configuration holds a single profile.
  result.configuration = KeyboardConfiguration::decode(active, {readProfile(active)});
  return result;
}

void VendorSession::activateProfile(int index) const {
  if (index < 0 || index > 0xFF) {
    throw std::invalid_argument("profile index " + std::to_string(index) + " does not fit a byte");
  }
  const std::uint8_t byte = static_cast<std::uint8_t>(index);
  // The lambda refers to the local byte; configure() runs it before returning, so the reference
  // stays valid.
  configure([&] { write(std::span<const std::uint8_t>(&byte, 1), 0); });
}

ProfileUpdate VendorSession::update(int profile, const ProfilePatch& patch) const {
  // Validates the index before any request is sent; base turns block-relative ranges into absolute
  // offsets, so profile 2 with a range starting at 10 writes at 138.
  const int base = blockOffset(profile);
  const ProfileConfig current = readProfile(profile);
  const ProfileConfig::Block target = current.applying(patch);
  const auto ranges = current.changedRanges(target, kChangeGap);
  // When nothing differs, no beginConfig is sent and the block just read is returned unchanged.
  if (ranges.empty()) return ProfileUpdate{current, false};

  configure([&] {
    for (const ByteRange& range : ranges) {
      write(
          std::span<const std::uint8_t>(target).subspan(static_cast<std::size_t>(range.lowerBound),
                                                        static_cast<std::size_t>(range.count())),
          base + range.lowerBound);
    }
  });
  // Runs after configure() has returned, so the read-back follows endConfig.
  ProfileConfig readBack = diagnostics_.trace(DiagnosticOperation::configurationReadBack,
                                              currentDiagnosticOriginOrBackground(),
                                              [&] { return readProfile(profile); });
  return ProfileUpdate{std::move(readBack), true};
}

}  // namespace orvane
