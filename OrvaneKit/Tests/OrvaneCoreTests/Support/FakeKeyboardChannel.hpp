#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"

namespace orvane::testing {

// A report channel that answers the vendor protocol like a keyboard: status
// and battery blocks, a 512-byte configuration space (byte 0 the active
// profile, profile p's 64-byte block at 64 × p), beginConfig/endConfig, request
// checksums (a wrong one is refused with status 0xFF) and refusals (status
// 0xFE) for reads and writes outside the space, and for writes outside
// beginConfig/endConfig when `requireConfigMode` is on.
//
// Replies are queued on send and handed out by receive(); a receive with
// nothing queued returns nothing at once (the channel's time-out), so tests
// never wait. Faults are set per command and stay until cleared; a responder
// can replace any reply. Every member is thread-safe.
class FakeKeyboardChannel final : public HIDReportChannel {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // Returns the reports to queue for a request instead of the keyboard's own
  // answer (an empty list: no reply), or nothing to let the keyboard answer.
  using Responder = std::function<std::optional<std::vector<Bytes>>(const Bytes& request)>;
  // Called for every request after it is recorded, before it is answered.
  using SendHook = std::function<void(const Bytes& request)>;

  static constexpr std::size_t kConfigSpaceLength = 512;
  static constexpr std::uint8_t kRejected = 0xFE;
  static constexpr std::uint8_t kBadChecksum = 0xFF;

  explicit FakeKeyboardChannel(std::uint8_t reportID = 4, int outputReportLength = 64)
      : reportID_(reportID), outputReportLength_(outputReportLength) {
    configSpace_.assign(kConfigSpaceLength, 0);
    battery_ = {87, 0, 0, 0, 0, 0};
    status_ = statusBlock(0x046A, 0x01E2, 2);
    for (int profile = 0; profile < 3; ++profile) {
      ProfileSettings settings;
      settings.effect = 3;
      settings.brightness = 2;
      settings.speed = 2;
      settings.color = LEDColor{0x10, 0x20, 0x30};
      settings.sleepSeconds = 120;
      settings.deepSleepMinutes = 30;
      setProfile(profile, settings);
    }
    configSpace_[0] = 0;
  }

  // A 56-byte status block with the magic, the IDs and the connection word.
  static Bytes statusBlock(std::uint16_t vendorID, std::uint16_t productID, std::uint16_t mode) {
    Bytes block(56, 0);
    block[0] = 0xAA;
    block[1] = 0x55;
    block[4] = static_cast<std::uint8_t>(vendorID);
    block[5] = static_cast<std::uint8_t>(vendorID >> 8);
    block[6] = static_cast<std::uint8_t>(productID);
    block[7] = static_cast<std::uint8_t>(productID >> 8);
    block[10] = static_cast<std::uint8_t>(mode);
    block[11] = static_cast<std::uint8_t>(mode >> 8);
    return block;
  }

  // MARK: HIDReportChannel

  int outputReportLength() const override { return outputReportLength_; }
  std::set<std::uint8_t> inputReportIDs() const override { return {reportID_}; }

  std::optional<Bytes> receive(std::chrono::nanoseconds timeout, std::stop_token stop) override {
    std::lock_guard lock(mutex_);
    receiveTimeouts_.push_back(timeout);
    if (closed_) throw OrvaneError::disconnected();
    if (stop.stop_requested()) throw CancellationError{};
    if (receiveError_) throw *receiveError_;
    if (queue_.empty()) return std::nullopt;
    Bytes report = std::move(queue_.front());
    queue_.pop_front();
    return report;
  }

  void discardPending() override {
    std::lock_guard lock(mutex_);
    ++discards_;
    queue_.clear();
  }

  void close() override {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ++closeCount_;
    queue_.clear();
  }

  // Opens the channel again after a close (what a provider does when it
  // hands the same keyboard out once more).
  void reopen() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }

  // MARK: Keyboard state

  void setActiveProfile(std::uint8_t profile) { setByte(0, profile); }
  void setByte(std::size_t offset, std::uint8_t value) {
    std::lock_guard lock(mutex_);
    configSpace_.at(offset) = value;
  }
  // Writes a block into the space; the profile-0 block shares byte 0 with the
  // active-profile index, which it keeps.
  void setProfileBlock(int profile, const ProfileConfig::Block& block) {
    std::lock_guard lock(mutex_);
    const std::size_t base = static_cast<std::size_t>(profile) * ProfileConfig::length;
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (base + i == 0) continue;
      configSpace_.at(base + i) = block[i];
    }
  }
  void setProfile(int profile, const ProfileSettings& settings) {
    setProfileBlock(profile, profileBlock(profile).applying(ProfilePatch(settings)));
  }
  ProfileConfig profileBlock(int profile) const {
    std::lock_guard lock(mutex_);
    const std::size_t base = static_cast<std::size_t>(profile) * ProfileConfig::length;
    return ProfileConfig::decode(
        profile, std::span<const std::uint8_t>(configSpace_).subspan(base, ProfileConfig::length));
  }
  Bytes configSpace() const {
    std::lock_guard lock(mutex_);
    return configSpace_;
  }
  void setBattery(Bytes battery) {
    std::lock_guard lock(mutex_);
    battery_ = std::move(battery);
  }
  void setStatus(Bytes status) {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
  }

  // MARK: Faults

  // Replies to `command` carry this status byte.
  void rejectCommand(std::uint8_t command, std::uint8_t status = kRejected) {
    std::lock_guard lock(mutex_);
    rejections_[command] = status;
  }
  // Requests of `command` get no reply.
  void silenceCommand(std::uint8_t command) {
    std::lock_guard lock(mutex_);
    silenced_.insert(command);
  }
  // Sending `command` fails with `error`.
  void failSendOf(std::uint8_t command, OrvaneError error) {
    std::lock_guard lock(mutex_);
    sendFailures_.insert_or_assign(command, std::move(error));
  }
  // Every receive fails with `error`.
  void failReceives(std::optional<OrvaneError> error) {
    std::lock_guard lock(mutex_);
    receiveError_ = std::move(error);
  }
  // Writes are acknowledged but the space keeps its bytes.
  void ignoreWrites(bool ignore = true) {
    std::lock_guard lock(mutex_);
    ignoreWrites_ = ignore;
  }
  // Refuses writes outside beginConfig/endConfig (on by default).
  void requireConfigMode(bool require) {
    std::lock_guard lock(mutex_);
    requireConfigMode_ = require;
  }
  void clearFaults() {
    std::lock_guard lock(mutex_);
    rejections_.clear();
    silenced_.clear();
    sendFailures_.clear();
    receiveError_.reset();
    ignoreWrites_ = false;
  }
  void setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  void setSendHook(SendHook hook) {
    std::lock_guard lock(mutex_);
    sendHook_ = std::move(hook);
  }
  // Reports queued now, as if they had arrived before the next request.
  void queueInput(Bytes report) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(report));
  }

  // MARK: Records

  std::vector<Bytes> sentReports() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // The command bytes of the requests sent, in order.
  std::vector<std::uint8_t> sentCommands() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> commands;
    for (const auto& report : sent_) commands.push_back(report.size() > 3 ? report[3] : 0);
    return commands;
  }
  void clearRecords() {
    std::lock_guard lock(mutex_);
    sent_.clear();
    receiveTimeouts_.clear();
    discards_ = 0;
  }
  std::vector<std::chrono::nanoseconds> receiveTimeouts() const {
    std::lock_guard lock(mutex_);
    return receiveTimeouts_;
  }
  int discardCount() const {
    std::lock_guard lock(mutex_);
    return discards_;
  }
  bool isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  int closeCount() const {
    std::lock_guard lock(mutex_);
    return closeCount_;
  }
  bool inConfigMode() const {
    std::lock_guard lock(mutex_);
    return inConfig_;
  }

  // A reply to `request` as this keyboard frames it: echo of bytes 0 and 3-6,
  // the status, `payload` from byte 8, padded to 64 bytes, checksum over 3-63.
  static Bytes reply(const Bytes& request, std::uint8_t status,
                     std::span<const std::uint8_t> payload = {}) {
    Bytes report(std::max<std::size_t>(64, 8 + payload.size()), 0);
    if (!request.empty()) report[0] = request[0];
    for (std::size_t i = 3; i < 7 && i < request.size(); ++i) report[i] = request[i];
    report[7] = status;
    std::copy(payload.begin(), payload.end(), report.begin() + 8);
    std::uint32_t sum = 0;
    for (std::size_t i = 3; i < 64; ++i) sum += report[i];
    report[1] = static_cast<std::uint8_t>(sum);
    report[2] = static_cast<std::uint8_t>(sum >> 8);
    return report;
  }

 protected:
  void sendReport(std::span<const std::uint8_t> report) override {
    SendHook hook;
    Responder responder;
    Bytes request(report.begin(), report.end());
    {
      std::lock_guard lock(mutex_);
      if (closed_) throw OrvaneError::disconnected();
      sent_.push_back(request);
      const std::uint8_t command = request.size() > 3 ? request[3] : 0;
      if (auto failure = sendFailures_.find(command); failure != sendFailures_.end()) {
        throw failure->second;
      }
      hook = sendHook_;
      responder = responder_;
    }
    if (hook) hook(request);
    std::optional<std::vector<Bytes>> custom;
    if (responder) custom = responder(request);
    std::lock_guard lock(mutex_);
    if (custom) {
      for (auto& queued : *custom) queue_.push_back(std::move(queued));
      return;
    }
    if (auto answered = answer(request)) queue_.push_back(std::move(*answered));
  }

 private:
  // What the keyboard answers to one request, applying its effect; nothing
  // for silence. Called under the lock.
  std::optional<Bytes> answer(const Bytes& request) {
    if (request.size() < 8 || request[0] != reportID_) return std::nullopt;
    const std::uint8_t command = request[3];
    if (silenced_.contains(command)) return std::nullopt;
    if (auto rejection = rejections_.find(command); rejection != rejections_.end()) {
      return reply(request, rejection->second);
    }
    if (!checksumValid(request)) return reply(request, kBadChecksum);

    const std::size_t length = request[4];
    const std::size_t offset = request[5] | (static_cast<std::size_t>(request[6]) << 8);
    switch (command) {
      case 0x01:  // beginConfig
        inConfig_ = true;
        return reply(request, 0);
      case 0x02:  // endConfig
        inConfig_ = false;
        return reply(request, 0);
      case 0x05:  // readConfig
        if (length == 0 || length > 56 || offset + length > configSpace_.size()) {
          return reply(request, kRejected);
        }
        return reply(request, 0,
                     std::span<const std::uint8_t>(configSpace_).subspan(offset, length));
      case 0x06: {  // writeConfig
        if (length == 0 || length > 56 || offset + length > configSpace_.size() ||
            request[7] != 0x55 || request.size() < 8 + length ||
            (requireConfigMode_ && !inConfig_)) {
          return reply(request, kRejected);
        }
        if (!ignoreWrites_) {
          std::copy(request.begin() + 8, request.begin() + 8 + static_cast<std::ptrdiff_t>(length),
                    configSpace_.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        return reply(request, 0);
      }
      case 0x07:  // readKeymap: an empty key map
        if (length == 0 || length > 56) return reply(request, kRejected);
        return reply(request, 0, Bytes(length, 0));
      case 0x1A:  // readBattery
        return blockReply(request, battery_, offset, length);
      case 0x1D:  // readDeviceStatus
        return blockReply(request, status_, offset, length);
      default:
        return reply(request, kRejected);
    }
  }

  static Bytes blockReply(const Bytes& request, const Bytes& block, std::size_t offset,
                          std::size_t length) {
    if (length == 0 || length > 56) return reply(request, kRejected);
    Bytes data(length, 0);
    for (std::size_t i = 0; i < length && offset + i < block.size(); ++i)
      data[i] = block[offset + i];
    return reply(request, 0, data);
  }

  static bool checksumValid(const Bytes& request) {
    if (request.size() < 64) return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 3; i < 64; ++i) sum += request[i];
    return request[1] == static_cast<std::uint8_t>(sum) &&
           request[2] == static_cast<std::uint8_t>(sum >> 8);
  }

  mutable std::mutex mutex_;
  const std::uint8_t reportID_;
  const int outputReportLength_;
  Bytes configSpace_;
  Bytes battery_;
  Bytes status_;
  std::deque<Bytes> queue_;
  bool closed_ = false;
  int closeCount_ = 0;
  bool inConfig_ = false;
  bool ignoreWrites_ = false;
  bool requireConfigMode_ = true;
  int discards_ = 0;
  std::map<std::uint8_t, std::uint8_t> rejections_;
  std::set<std::uint8_t> silenced_;
  std::map<std::uint8_t, OrvaneError> sendFailures_;
  std::optional<OrvaneError> receiveError_;
  Responder responder_;
  SendHook sendHook_;
  std::vector<Bytes> sent_;
  std::vector<std::chrono::nanoseconds> receiveTimeouts_;
};

// A provider that hands out one fake keyboard channel per keyboard (the same
// channel again after a close, reopened) and records every opening.
class FakeKeyboardChannelProvider final : public ReportChannelProvider {
 public:
  struct Opening {
    KeyboardID keyboard;
    std::uint16_t usagePage = 0;
    std::uint8_t reportID = 0;
    friend bool operator==(const Opening&, const Opening&) = default;
  };

  // Adds a keyboard; its channel is returned for every opening of it.
  std::shared_ptr<FakeKeyboardChannel> add(
      KeyboardID keyboard,
      std::shared_ptr<FakeKeyboardChannel> channel = std::make_shared<FakeKeyboardChannel>()) {
    std::lock_guard lock(mutex_);
    channels_.insert_or_assign(keyboard, channel);
    return channel;
  }
  // Every opening fails with `error` (nothing: openings succeed again).
  void failOpen(std::optional<OrvaneError> error) {
    std::lock_guard lock(mutex_);
    openError_ = std::move(error);
  }

  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID,
                                                std::stop_token stop) override {
    std::lock_guard lock(mutex_);
    openings_.push_back({keyboard, usagePage, reportID});
    if (stop.stop_requested()) throw CancellationError{};
    if (openError_) throw *openError_;
    auto found = channels_.find(keyboard);
    if (found == channels_.end()) throw OrvaneError::deviceNotFound(keyboard);
    found->second->reopen();
    return found->second;
  }

  std::vector<Opening> openings() const {
    std::lock_guard lock(mutex_);
    return openings_;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<KeyboardID, std::shared_ptr<FakeKeyboardChannel>> channels_;
  std::optional<OrvaneError> openError_;
  std::vector<Opening> openings_;
};

}  // namespace orvane::testing
