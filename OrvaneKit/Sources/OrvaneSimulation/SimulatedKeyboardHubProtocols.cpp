// The simulated keyboard's side of its two report protocols: the vendor
// configuration protocol and the Telink USB OTA update.

#include <algorithm>
#include <chrono>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Protocol/VendorCommand.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"

namespace orvane {

namespace {

// These status codes are written to byte 7 of a vendor reply.
constexpr std::uint8_t kAccepted = 0x00;
constexpr std::uint8_t kChecksumRefused = 0xFE;
constexpr std::uint8_t kRefused = 0xFF;
constexpr std::uint8_t kWriteMarker = 0x55;
// A vendor report is an 8-byte header (bytes 1–2 checksum, byte 3 command, 4 length, 5–6 offset, 7
// marker or status) and up to 56 payload bytes. Replies are always 64 bytes.
constexpr std::size_t kHeaderLength = 8;
constexpr std::size_t kPayloadLength = 56;
constexpr std::size_t kReplyLength = kHeaderLength + kPayloadLength;

// Each OTA data frame carries 20-byte packets from byte 4 on: a 2-byte index, 16 data bytes and a
// 2-byte CRC16.
constexpr std::size_t kPacketSize = 20;
constexpr std::size_t kPacketData = 16;
constexpr std::size_t kOTAReplyLength = 64;

// Little-endian helpers; callers make sure the bytes read lie inside the span.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

void putLE32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 64 bytes of 0xFF behind a 7-byte head whose last byte is 0x00 for success and 0x01 for failure.
std::vector<std::uint8_t> endReply(std::uint8_t reportID, bool success) {
  std::vector<std::uint8_t> reply(kOTAReplyLength, 0xFF);
  const std::uint8_t head[] = {
      reportID, 0x02, 0x03, 0x00, 0x06, 0xFF, static_cast<std::uint8_t>(success ? 0x00 : 0x01)};
  std::copy(std::begin(head), std::end(head), reply.begin());
  return reply;
}

// Start and end frames are recognized by bytes 1, 2, 4 and 5, which needs at least 6 bytes;
// respondToOTAReport only calls these with 8 or more.
bool isStartFrame(std::span<const std::uint8_t> f) {
  return f[1] == 0x02 && f[2] == 0x02 && f[4] == 0x01 && f[5] == 0xFF;
}

bool isEndFrame(std::span<const std::uint8_t> f) {
  return f[1] == 0x02 && f[2] == 0x06 && f[4] == 0x02 && f[5] == 0xFF;
}

}  // namespace

// Vendor protocol

SimulatedKeyboardHub::Report SimulatedKeyboardHub::respondToVendorRequest(
    std::span<const std::uint8_t> request) {
  // The reply echoes the request's first 8 bytes; byte 7 is then overwritten with the status,
  // except after an accepted write.
  Report reply(kReplyLength, 0x00);
  std::copy_n(request.begin(), std::min(request.size(), kHeaderLength), reply.begin());
  // Too short to carry command, length, offset and marker: nothing to answer
  // but a refusal.
  if (request.size() < kHeaderLength) {
    reply[7] = kRefused;
    return reply;
  }
  std::uint32_t sum = 0;
  // Bytes 3 to the end are summed and the low 16 bits compared with bytes 1–2. For example, bytes
  // 3–7 of 0x05,0x10,0x00,0x00,0x00 sum to 0x15, so bytes 1–2 must be 0x15,0x00.
  for (std::size_t i = 3; i < request.size(); ++i) sum += request[i];
  if ((sum & 0xFFFF) != le16(request, 1)) {
    reply[7] = kChecksumRefused;
    return reply;
  }

  const std::uint8_t command = request[3];
  const bool isRead = command == rawValue(VendorCommand::readConfig);
  const bool isWrite = command == rawValue(VendorCommand::writeConfig);
  // Commands other than read and write, and every command when there is no state file, need only
  // the hub's lock.
  if (!(isRead || isWrite) || !stateFile_) {
    std::lock_guard lock(mutex_);
    handleVendorCommand(request, reply);
    return reply;
  }

  // The cross-process lock first, the hub's lock inside it.
  SimulatedKeyboardStateFile::Lock fileLock(*stateFile_);
  // The space is reloaded so that another process's writes are seen. If nothing is stored, the
  // in-memory space stays. A write is saved from a copy after the hub's lock is released, while
  // the file lock is still held.
  auto stored = stateFile_->read(configurationSize);
  std::vector<std::uint8_t> written;
  {
    std::lock_guard lock(mutex_);
    if (stored) state_.device.config = std::move(*stored);
    handleVendorCommand(request, reply);
    if (isWrite) written = state_.device.config;
  }
  if (isWrite) stateFile_->write(written);
  return reply;
}

void SimulatedKeyboardHub::handleVendorCommand(std::span<const std::uint8_t> request,
                                               Report& reply) {
  const std::uint8_t command = request[3];
  const std::size_t length = request[4];
  const std::size_t offset = le16(request, 5);
  const auto& model = scenario_.model;
  auto& space = state_.device.config;
  // Offsets are at most 0xFFFF and lengths 0xFF, so the sums cannot overflow.
  const bool inSpace = offset + length <= space.size();

  switch (command) {
    case rawValue(VendorCommand::beginConfig):
    case rawValue(VendorCommand::endConfig):
      reply[7] = kAccepted;
      return;
    case rawValue(VendorCommand::readConfig):
      // The payload goes to reply bytes 8 onward; unread bytes stay zero.
      if (!inSpace || length > kPayloadLength) break;
      reply[7] = kAccepted;
      std::copy_n(space.begin() + offset, length, reply.begin() + kHeaderLength);
      return;
    case rawValue(VendorCommand::writeConfig):
      // A write needs the 0x55 marker, a range inside the space, at most 56 bytes, and a request
      // that actually holds them. A length of 20 in a 24-byte request (8 + 20 = 28) is refused.
      if (request[7] != kWriteMarker || !inSpace || length > kPayloadLength ||
          kHeaderLength + length > request.size()) {
        break;
      }
      std::copy_n(request.begin() + kHeaderLength, length, space.begin() + offset);
      ++state_.writes;
      return;  // the reply keeps the request's marker
    case rawValue(VendorCommand::readBattery):
      if (!model.isWireless) break;
      reply[7] = kAccepted;
      // Byte 8 carries the battery clamped to 0–255 and byte 9 the charging flag. Wired models
      // fall through to a refusal.
      reply[8] = static_cast<std::uint8_t>(std::clamp(state_.device.battery, 0, 255));
      reply[9] = state_.device.charging ? 0x01 : 0x00;
      std::fill_n(reply.begin() + 10, 4, 0x00);
      return;
    case rawValue(VendorCommand::readDeviceStatus): {
      if (!model.isWireless) break;
      reply[7] = kAccepted;
      // The mode byte is 2 when the scenario is wireless or the model is a receiver, otherwise 1.
      // The product ID is placed little-endian at block bytes 6–7.
      const bool wirelessMode = scenario_.wireless || model.kind == KeyboardModel::Kind::receiver;
      const std::uint8_t block[14] = {0xAA,
                                      0x55,
                                      0x00,
                                      0x00,
                                      0x6A,
                                      0x04,
                                      static_cast<std::uint8_t>(model.productID),
                                      static_cast<std::uint8_t>(model.productID >> 8),
                                      0x01,
                                      0x00,
                                      static_cast<std::uint8_t>(wirelessMode ? 2 : 1),
                                      0x00,
                                      0x01,
                                      0x00};
      std::copy(std::begin(block), std::end(block), reply.begin() + kHeaderLength);
      return;
    }
    default:
      break;
  }
  // Every case that breaks ends here as a refusal.
  reply[7] = kRefused;
}

// Telink USB OTA

std::vector<SimulatedKeyboardHub::Report> SimulatedKeyboardHub::respondToOTAReport(
    std::span<const std::uint8_t> frame) {
  // An empty frame has no report ID to echo, so 0 is used.
  if (frame.empty()) return {endReply(0, false)};
  // Too short for any frame of the protocol: refused like a failed update,
  // and the transfer in progress is left as it is.
  if (frame.size() < kHeaderLength) return {endReply(frame[0], false)};

  // A start frame discards any transfer in progress and is echoed back.
  if (isStartFrame(frame)) {
    std::lock_guard lock(mutex_);
    state_.device.ota = OTAState{};
    state_.device.ota.started = true;
    return {Report(frame.begin(), frame.end())};
  }
  // Bytes 6–7 carry the last packet index. The reboot is scheduled outside the lock because
  // scheduleReboot() takes mutex_ itself.
  if (isEndFrame(frame)) {
    std::optional<std::pair<std::uint16_t, std::uint32_t>> identity;
    {
      std::lock_guard lock(mutex_);
      identity = finishOTA(le16(frame, 6));
    }
    if (identity) scheduleReboot(identity->first, identity->second);
    return {endReply(frame[0], identity.has_value())};
  }
  // A version query, checked only after start and end frames: the reply carries the release number
  // and CRC as little-endian 32-bit values at bytes 4 and 8.
  if (frame[1] == 0x01) {
    Report reply(kOTAReplyLength, 0xFF);
    reply[0] = frame[0];
    reply[1] = 0x01;
    reply[2] = 0x08;
    reply[3] = 0x00;
    std::lock_guard lock(mutex_);
    putLE32(reply, 4, state_.device.releaseNumber);
    putLE32(reply, 8, state_.device.crc);
    return {reply};
  }
  {
    std::lock_guard lock(mutex_);
    acceptOTAData(frame[2], frame);
  }
  return {Report(frame.begin(), frame.end())};
}

void SimulatedKeyboardHub::acceptOTAData(int length, std::span<const std::uint8_t> frame) {
  auto& ota = state_.device.ota;
  // Data is ignored before a start frame.
  if (!ota.started || length < 1) return;
  // Packets sit at 4 + 20·position. A length of 40 gives positions 0 and 1 (bytes 4–23 and 24–43);
  // a packet running past the frame's end stops the loop.
  for (std::size_t position = 0; kPacketSize * position < static_cast<std::size_t>(length);
       ++position) {
    const std::size_t start = 4 + kPacketSize * position;
    if (start + kPacketSize > frame.size()) break;
    const auto packet = frame.subspan(start, kPacketSize);
    const std::uint16_t crc = le16(packet, 18);
    // A bad CRC is counted and its packet skipped; any error makes finishOTA() reject the image.
    if (Checksums::crc16(packet.first(18)) != crc) {
      ++ota.packetErrors;
      continue;
    }
    // Packet index i fills image bytes 16·i to 16·i+15, padding any gap with 0xFF. For example,
    // index 3 writes bytes 48–63 and grows the image to 64 bytes. A repeated index overwrites the
    // earlier data.
    const std::size_t index = le16(packet, 0);
    const std::size_t end = kPacketData * index + kPacketData;
    // Indices are 16 bits wide: the image never grows beyond 1 MiB.
    if (ota.image.size() < end) ota.image.resize(end, 0xFF);
    std::copy_n(packet.begin() + 2, kPacketData, ota.image.begin() + kPacketData * index);
    ota.highestIndex = std::max(ota.highestIndex, static_cast<int>(index));
  }
}

std::optional<std::pair<std::uint16_t, std::uint32_t>> SimulatedKeyboardHub::finishOTA(
    int lastIndex) {
  // The transfer is cleared whatever the outcome, so a rejected end needs a new start frame.
  OTAState ota = std::exchange(state_.device.ota, OTAState{});
  if (!ota.started || ota.packetErrors != 0 || ota.highestIndex != lastIndex) return std::nullopt;
  auto& image = ota.image;
  if (image.size() < 49) return std::nullopt;
  // The declared size is read from bytes 24–27, must be at least 49 and fit in the image, and the
  // image is trimmed to it. For a declared size of 1024, the CRC32 of bytes 0–1019 must equal the
  // value stored at 1020–1023.
  const std::size_t declared = le32(image, 24);
  if (declared < 49 || declared > image.size()) return std::nullopt;
  image.resize(declared);
  const std::uint32_t stored = le32(image, declared - 4);
  if (Checksums::crc32(std::span(image).first(declared - 4)) != stored) return std::nullopt;
  // The version at bytes 38–39 becomes the release unless it is 0 or 0xFFFF, in which case the
  // current release is kept. The stored CRC becomes the device's CRC.
  const std::uint16_t version = le16(image, 38);
  const std::uint16_t release =
      version != 0 && version != 0xFFFF ? version : state_.device.releaseNumber;
  return std::pair{release, stored};
}

// Restart after an update

void SimulatedKeyboardHub::scheduleReboot(std::uint16_t release, std::uint32_t crc) {
  using namespace std::chrono_literals;
  // The earlier restart is replaced under the lock and stopped after it is released, since that
  // thread may be waiting on mutex_ in unplug() or completeReboot().
  std::jthread previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::move(state_.reboot);
    state_.reboot = std::jthread([weak = weak_from_this(), release, crc,
                                  delay = scenario_.rebootDelay](std::stop_token stop) {
      try {
        sleepFor(20ms, stop);
        if (stop.stop_requested()) return;
        if (auto hub = weak.lock()) {
          hub->unplug();
        } else {
          return;
        }
        sleepFor(delay, stop);
      } catch (const CancellationError&) {
        return;
      }
      if (auto hub = weak.lock()) hub->completeReboot(stop, release, crc);
    });
  }
  stopThread(std::move(previous));
}

void SimulatedKeyboardHub::completeReboot(const std::stop_token& stop, std::uint16_t release,
                                          std::uint32_t crc) {
  std::lock_guard lock(mutex_);
  // Checked under the lock, so that a newer restart that cancelled this one
  // is never overtaken by it.
  if (stop.stop_requested()) return;
  // The new identity is applied even in the no-keyboard scenario, but only the other scenarios
  // reattach and publish the list.
  state_.device.releaseNumber = release;
  state_.device.crc = crc;
  if (scenario_.device == Scenario::Device::none) return;
  state_.device.attached = true;
  publishLocked(keyboardList(state_.device));
}

}  // namespace orvane
