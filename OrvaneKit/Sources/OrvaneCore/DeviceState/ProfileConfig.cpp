/*
 * Reads and writes the fields of a 64-byte profile block at fixed offsets. decode() copies the
 * block, and the accessors read single bytes or little-endian words. settings() gathers these into
 * editable values. applying() writes a patch's clamped values into a copy, and changedRanges()
 * compares such a copy with the stored block to find the spans a write must send.
 */
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"

#include <algorithm>
#include <string>

#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

namespace {

constexpr std::size_t kEffectByte = 1;
constexpr std::size_t kBrightnessByte = 2;
constexpr std::size_t kSpeedByte = 3;
constexpr std::size_t kEffectParameterByte = 4;
constexpr std::size_t kRandomColorByte = 5;
constexpr std::size_t kColorByte = 6;
constexpr std::size_t kKeyLockByte = 22;
constexpr std::size_t kColorSlotsByte = 25;
constexpr std::size_t kSleepSecondsByte = 34;
constexpr std::size_t kDeepSleepMinutesByte = 36;
constexpr std::size_t kWiredPollingByte = 53;
constexpr std::size_t kWirelessPollingByte = 54;
// The block stores the inverse, so speed 4 is byte 0 and speed 0 is byte 4.
constexpr int kSpeedMax = 4;

// Little-endian: bytes 0x2C then 0x01 give 300.
int readUInt16(const ProfileConfig::Block& block, std::size_t offset) {
  return block[offset] | (block[offset + 1] << 8);
}

// The value has been clamped to 0-300 before it gets here.
void writeUInt16(ProfileConfig::Block& block, std::size_t offset, std::int64_t value) {
  // Values up to 65535 survive the cast. For example, 300 is written as 0x2C then 0x01.
  auto word = static_cast<std::uint16_t>(value);
  block[offset] = static_cast<std::uint8_t>(word & 0xFF);
  block[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

LEDColor readColor(const ProfileConfig::Block& block, std::size_t offset) {
  return {block[offset], block[offset + 1], block[offset + 2]};
}

}  // namespace

// Matches against the enumerators, so a value such as 3, 5 or 6 names no lock and gives nullopt.
std::optional<ProfileConfig::KeyLock> ProfileConfig::keyLockFromRawValue(int rawValue) {
  for (KeyLock lock : allKeyLocks) {
    if (static_cast<int>(lock) == rawValue) return lock;
  }
  return std::nullopt;
}

std::string_view description(ProfileConfig::KeyLock lock) {
  switch (lock) {
    case ProfileConfig::KeyLock::win:
      return "WIN";
    case ProfileConfig::KeyLock::altTab:
      return "ALT+TAB";
    case ProfileConfig::KeyLock::altF4:
      return "ALT+F4";
    case ProfileConfig::KeyLock::ctrlEsc:
      return "CTRL+ESC";
    case ProfileConfig::KeyLock::altEsc:
      return "ALT+ESC";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

ProfileConfig ProfileConfig::decode(int profile, std::span<const std::uint8_t> payload) {
  if (payload.size() < length) {
    throw OrvaneError::malformedReply("profile block too short (" + std::to_string(payload.size()) +
                                      ")");
  }
  ProfileConfig config;
  config.profile = profile;
  std::copy_n(payload.begin(), length, config.raw.begin());
  return config;
}

std::uint8_t ProfileConfig::effect() const { return raw[kEffectByte] & effectMask; }

int ProfileConfig::brightness() const { return raw[kBrightnessByte]; }

int ProfileConfig::speed() const {
  int stored = raw[kSpeedByte];
  // A stored byte of 1 gives speed 3. Any byte above 4 gives 0 rather than a negative speed.
  return stored <= kSpeedMax ? kSpeedMax - stored : 0;
}

std::uint8_t ProfileConfig::effectParameter() const { return raw[kEffectParameterByte]; }

bool ProfileConfig::randomColor() const { return raw[kRandomColorByte] != 0; }

LEDColor ProfileConfig::color() const { return readColor(raw, kColorByte); }

std::array<LEDColor, 3> ProfileConfig::colorSlots() const {
  return {readColor(raw, kColorSlotsByte), readColor(raw, kColorSlotsByte + 3),
          readColor(raw, kColorSlotsByte + 6)};
}

std::vector<ProfileConfig::KeyLock> ProfileConfig::keyLocks() const {
  std::vector<KeyLock> locks;
  for (KeyLock lock : allKeyLocks) {
    // Each lock's enumerator is its bit position. For example, a byte of 0x90 sets bits 4 and 7,
    // which gives ctrlEsc and altEsc.
    if (raw[kKeyLockByte] & (1u << static_cast<int>(lock))) locks.push_back(lock);
  }
  return locks;
}

int ProfileConfig::sleepSeconds() const { return readUInt16(raw, kSleepSecondsByte); }

int ProfileConfig::deepSleepMinutes() const { return readUInt16(raw, kDeepSleepMinutesByte); }

int ProfileConfig::wiredPollingCode() const { return raw[kWiredPollingByte]; }

int ProfileConfig::wirelessPollingCode() const { return raw[kWirelessPollingByte]; }

std::optional<int> ProfileConfig::pollingRate(int code) {
  if (code < 0 || static_cast<std::size_t>(code) >= pollingRates.size()) return std::nullopt;
  return pollingRates[static_cast<std::size_t>(code)];
}

ProfileSettings ProfileConfig::settings() const {
  ProfileSettings settings;
  settings.effect = effect();
  // Capping here keeps an out-of-range stored byte from producing invalid settings. The other
  // fields are copied as read.
  settings.brightness =
      std::min<std::int64_t>(brightness(), ProfileSettings::brightnessRange.upperBound);
  settings.speed = speed();
  settings.randomColor = randomColor();
  settings.color = color();
  settings.sleepSeconds = sleepSeconds();
  settings.deepSleepMinutes = deepSleepMinutes();
  return settings;
}

ProfileConfig::Block ProfileConfig::applying(const ProfilePatch& patch) const {
  // Without values no field is written, so the stored block comes back unchanged.
  if (!patch.values) return raw;
  const ProfileSettings values = patch.values->clamped();
  Block block = raw;
  // Fields the patch does not list keep their stored bytes even when the patch's values differ.
  for (ProfileField field : patch.fields) {
    switch (field) {
      case ProfileField::effect:
        // Only bits 0-5 change. For example, stored 0xC1 with effect 5 gives 0xC5.
        block[kEffectByte] = static_cast<std::uint8_t>((block[kEffectByte] & ~effectMask) |
                                                       (values.effect & effectMask));
        break;
      case ProfileField::brightness:
        block[kBrightnessByte] = static_cast<std::uint8_t>(values.brightness);
        break;
      case ProfileField::speed:
        // The stored form is inverted, so a clamped speed of 1 writes 3.
        block[kSpeedByte] = static_cast<std::uint8_t>(kSpeedMax - values.speed);
        break;
      case ProfileField::randomColor:
        if (!values.randomColor) {
          block[kRandomColorByte] = 0;
        } else if (block[kRandomColorByte] == 0) {
          // Keep whatever non-zero flag the keyboard uses; pick 0xFF otherwise.
          block[kRandomColorByte] = 0xFF;
        }
        break;
      case ProfileField::color:
        block[kColorByte] = values.color.r;
        block[kColorByte + 1] = values.color.g;
        block[kColorByte + 2] = values.color.b;
        break;
      case ProfileField::sleepSeconds:
        writeUInt16(block, kSleepSecondsByte, values.sleepSeconds);
        break;
      case ProfileField::deepSleepMinutes:
        writeUInt16(block, kDeepSleepMinutesByte, values.deepSleepMinutes);
        break;
    }
  }
  return block;
}

std::vector<ByteRange> ProfileConfig::changedRanges(std::span<const std::uint8_t> newBlock,
                                                    int gap) const {
  std::vector<ByteRange> ranges;
  // Bytes past the shorter block or past the writable prefix are never compared.
  const std::size_t limit = std::min({raw.size(), newBlock.size(), writableLength});
  for (std::size_t offset = 0; offset < limit; ++offset) {
    if (raw[offset] == newBlock[offset]) continue;
    const int i = static_cast<int>(offset);
    // upperBound is one past the last difference, so the subtraction counts the unchanged bytes in
    // between. With gap 2, differences at 3 and 6 give 3..<4, then 6 - 4 = 2 merges them into
    // 3..<7. With gap 1 they stay two ranges.
    if (!ranges.empty() && i - ranges.back().upperBound <= gap) {
      ranges.back().upperBound = i + 1;
    } else {
      ranges.push_back({i, i + 1});
    }
  }
  return ranges;
}

}  // namespace orvane
