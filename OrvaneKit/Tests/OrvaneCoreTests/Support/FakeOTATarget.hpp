#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/DeviceState/DeviceFirmwareStatus.hpp"
#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/KeyboardID.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Domain/ReportChannelProvider.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

namespace orvane::testing {

namespace ota {

using Bytes = std::vector<std::uint8_t>;

// A sound Telink image of `length` bytes (at least 28): its length in bytes
// 24-27, its JAMCRC in the last four.
inline Bytes telinkImage(std::size_t length, std::uint8_t seed = 3) {
  Bytes image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + seed);
  for (int i = 0; i < 4; ++i) image[24 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  std::uint32_t crc = Checksums::crc32(std::span(image).first(length - 4));
  for (int i = 0; i < 4; ++i) image[length - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

// An updater image around telinkImage(length) for 046A:01E2 on usage page
// 0xFFEF.
inline UpdaterImage updaterImage(std::size_t length, std::uint8_t reportID = 5) {
  auto firmware = telinkImage(length);
  std::uint32_t crc = 0;
  for (int i = 0; i < 4; ++i) crc |= std::uint32_t{firmware[length - 4 + i]} << (8 * i);
  return UpdaterImage{0x046A, 0x01E2, reportID, 0xFFEF, std::move(firmware), crc};
}

// The OTA result report with `status` (0: success).
inline Bytes result(std::uint8_t reportID, std::uint8_t status) {
  Bytes out(64, 0xFF);
  out[0] = reportID;
  out[1] = 0x02;
  out[2] = 0x03;
  out[3] = 0x00;
  out[4] = 0x06;
  out[5] = 0xFF;
  out[6] = status;
  return out;
}

// The acknowledgement of one OTA report.
inline Bytes ack(std::uint8_t reportID) {
  Bytes out(64, 0x00);
  out[0] = reportID;
  out[1] = 0x02;
  return out;
}

// The reply to the version query.
inline Bytes versionReply(std::uint8_t reportID, DeviceFirmwareStatus status) {
  Bytes out(64, 0xFF);
  const Bytes head = {reportID, 0x01, 0x08, 0x00};
  std::copy(head.begin(), head.end(), out.begin());
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<std::uint8_t>(status.version >> (8 * i));
    out[8 + i] = static_cast<std::uint8_t>(status.crc >> (8 * i));
  }
  return out;
}

}  // namespace ota

// What the device puts on the bus: an input report, or its disappearance.
struct Disconnect {};
using OTAEvent = std::variant<std::vector<std::uint8_t>, Disconnect>;
// The device's answer to one report: the events it queues (none = silence).
using OTAAnswer = std::vector<OTAEvent>;

// A Telink OTA target on the far end of a channel. It checks every report it
// receives as the device would (kinds, lengths, packet indices, packet CRCs,
// the end command's index and its negation), rebuilds the image from the
// packets, and answers as its script says: by default an acknowledgement for
// the start command and each data report, and a successful result for the end
// command. Waits never block: an empty queue is a time-out at once. A closed
// target refuses sends and receives as disconnected until it is reopened.
//
// Not synchronised: one thread drives it at a time.
class FakeOTATarget final : public HIDReportChannel {
 public:
  using Bytes = std::vector<std::uint8_t>;

  FakeOTATarget(std::uint8_t reportID, int outputLength)
      : reportID_(reportID), outputLength_(outputLength), inputIDs_{reportID} {}

  // Script: answers by report number (the start command is 1), and for the
  // version query.
  std::map<int, OTAAnswer> answers;
  std::optional<OTAAnswer> versionAnswer;
  // Fault injection.
  std::optional<int> failSendOfReport;  // report number whose send fails (0: the version query)
  bool failDiscard = false;
  std::function<void(int reportNumber)> onSend;  // runs after a report is taken
  std::function<void()> onReceive;               // runs before each receive

  void setInputReportIDs(std::set<std::uint8_t> ids) { inputIDs_ = std::move(ids); }
  void queue(OTAEvent event) { inbox_.push_back(std::move(event)); }
  // The version reply for every version query from now on.
  void answerVersion(DeviceFirmwareStatus status) {
    versionAnswer = OTAAnswer{ota::versionReply(reportID_, status)};
  }
  // Back to a fresh device: nothing sent, nothing queued, no transfer begun.
  // The script and the faults stay.
  void resetTransfer() {
    inbox_.clear();
    sent.clear();
    started = false;
    ended = false;
    image.clear();
    otaReports_ = 0;
    nextPacket_ = 0;
  }
  void reopen() { closed = false; }

  int outputReportLength() const override { return outputLength_; }
  std::set<std::uint8_t> inputReportIDs() const override { return inputIDs_; }

  std::optional<Bytes> receive(std::chrono::nanoseconds timeout, std::stop_token stop) override {
    receiveTimeouts.push_back(timeout);
    if (onReceive) onReceive();
    if (closed) throw OrvaneError::disconnected();
    if (stop.stop_requested()) throw CancellationError{};
    if (inbox_.empty()) return std::nullopt;
    OTAEvent event = std::move(inbox_.front());
    inbox_.pop_front();
    if (std::holds_alternative<Disconnect>(event)) throw OrvaneError::disconnected();
    return std::get<Bytes>(std::move(event));
  }

  void discardPending() override {
    if (failDiscard) throw OrvaneError::ioFailed("discard");
    ++discards;
    inbox_.clear();
  }
  void close() override {
    closed = true;
    ++closeCount;
    inbox_.clear();
  }

  // What the target saw.
  std::vector<Bytes> sent;
  std::vector<std::chrono::nanoseconds> receiveTimeouts;
  int discards = 0;
  int closeCount = 0;
  bool closed = false;
  bool started = false;
  bool ended = false;
  Bytes image;  // rebuilt from the packets, 0xFF padding included
  std::vector<std::string> protocolErrors;

 protected:
  void sendReport(std::span<const std::uint8_t> report) override {
    if (closed) throw OrvaneError::disconnected();
    const int number = kind(report) == 0x01 ? 0 : static_cast<int>(otaReports_) + 1;
    if (failSendOfReport && *failSendOfReport == number) throw OrvaneError::ioFailed("send failed");
    sent.emplace_back(report.begin(), report.end());
    if (static_cast<int>(report.size()) != outputLength_) error("report length");
    if (report[0] != reportID_) error("report ID");
    if (number == 0) {
      if (versionAnswer) enqueue(*versionAnswer);
      return;
    }
    ++otaReports_;
    check(report);
    if (onSend) onSend(number);
    auto scripted = answers.find(number);
    if (scripted != answers.end()) {
      enqueue(scripted->second);
    } else if (!ended) {
      enqueue({ota::ack(reportID_)});
    } else {
      enqueue({ota::result(reportID_, 0)});
    }
  }

 private:
  static std::uint8_t kind(std::span<const std::uint8_t> report) {
    return report.size() > 1 ? report[1] : 0;
  }
  void error(std::string what) { protocolErrors.push_back(std::move(what)); }
  void enqueue(const OTAAnswer& answer) {
    for (const auto& event : answer) inbox_.push_back(event);
  }

  void check(std::span<const std::uint8_t> report) {
    if (report.size() < 10 || report[1] != 0x02 || report[3] != 0x00) return error("frame");
    const int payload = report[2];
    if (4 + payload > static_cast<int>(report.size())) return error("payload length");
    for (std::size_t i = 4 + payload; i < report.size(); ++i)
      if (report[i] != 0xFF) return error("fill");
    auto body = report.subspan(4, payload);
    if (payload == 2) {
      if (started || body[0] != 0x01 || body[1] != 0xFF) error("start");
      started = true;
      return;
    }
    if (payload == 6 && body[0] == 0x02 && body[1] == 0xFF) {
      const int index = body[2] | (body[3] << 8);
      const int negation = body[4] | (body[5] << 8);
      if (index != nextPacket_ - 1) error("end index");
      if (((index + negation) & 0xFFFF) != 0) error("end negation");
      ended = true;
      return;
    }
    if (!started || ended) error("data outside transfer");
    if (payload % 20 != 0 || payload == 0 || payload > 60) return error("data length");
    for (int p = 0; p < payload / 20; ++p) {
      auto packet = body.subspan(20 * p, 20);
      const int index = packet[0] | (packet[1] << 8);
      if (index != nextPacket_) error("packet index");
      ++nextPacket_;
      const std::uint16_t crc = Checksums::crc16(packet.first(18));
      if (packet[18] != (crc & 0xFF) || packet[19] != (crc >> 8)) error("packet CRC");
      image.insert(image.end(), packet.begin() + 2, packet.begin() + 18);
    }
  }

  std::uint8_t reportID_;
  int outputLength_;
  std::set<std::uint8_t> inputIDs_;
  std::deque<OTAEvent> inbox_;
  std::size_t otaReports_ = 0;
  int nextPacket_ = 0;
};

// A provider that hands out one OTA target per keyboard on its update
// interface (the same target again after a close, reopened) and records every
// opening. Another usage page of a known keyboard fails with
// interfaceNotFound, an unknown keyboard with deviceNotFound.
class FakeOTAChannelProvider final : public ReportChannelProvider {
 public:
  struct Opening {
    KeyboardID keyboard;
    std::uint16_t usagePage = 0;
    std::uint8_t reportID = 0;
    friend bool operator==(const Opening&, const Opening&) = default;
  };

  std::shared_ptr<FakeOTATarget> add(KeyboardID keyboard, std::uint16_t usagePage,
                                     std::shared_ptr<FakeOTATarget> target) {
    targets_.insert_or_assign(keyboard, Entry{usagePage, target});
    return target;
  }
  // Every opening fails with `error` (nothing: openings succeed again).
  void failOpen(std::optional<OrvaneError> error) { openError_ = std::move(error); }
  // Runs after an opening is recorded, before it is answered.
  std::function<void(const Opening&)> onOpen;

  std::shared_ptr<HIDReportChannel> openChannel(KeyboardID keyboard, std::uint16_t usagePage,
                                                std::uint8_t reportID,
                                                std::stop_token stop) override {
    openings.push_back({keyboard, usagePage, reportID});
    if (onOpen) onOpen(openings.back());
    if (stop.stop_requested()) throw CancellationError{};
    if (openError_) throw *openError_;
    auto found = targets_.find(keyboard);
    if (found == targets_.end()) throw OrvaneError::deviceNotFound(keyboard);
    if (found->second.usagePage != usagePage) throw OrvaneError::interfaceNotFound(usagePage);
    found->second.target->reopen();
    return found->second.target;
  }

  std::vector<Opening> openings;

 private:
  struct Entry {
    std::uint16_t usagePage = 0;
    std::shared_ptr<FakeOTATarget> target;
  };
  std::unordered_map<KeyboardID, Entry> targets_;
  std::optional<OrvaneError> openError_;
};

}  // namespace orvane::testing
