#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneCore/Domain/ProfilePatch.hpp"
#include "OrvaneCore/Domain/ProfileSettings.hpp"

namespace orvane {

// A half-open range of byte offsets, lowerBound ..< upperBound.
struct ByteRange {
  int lowerBound = 0;
  int upperBound = 0;

  int count() const { return upperBound - lowerBound; }

  friend constexpr bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One stored profile as the keyboard holds it: its index and its 64-byte
// block. This is the single place that knows the block's byte map; bytes the
// system does not interpret are never read and keep their value on a write.
//
//   1      bits 0-5 effect code, bits 6-7 kept     22     key-lock bits
//   2      brightness 0-4                          25-33  three indicator colours
//   3      speed, stored as 4 - speed              34-35  sleep seconds (LE)
//   4      effect parameter                        36-37  deep-sleep minutes (LE)
//   5      random colour (0 off, else on)          53/54  wired/wireless polling code
//   6-8    fixed colour r, g, b                    56-63  never compared nor written
struct ProfileConfig {
  static constexpr std::size_t length = 64;
  // Only this prefix is compared for a write: one vendor write carries at most
  // 56 payload bytes.
  static constexpr std::size_t writableLength = 56;
  static constexpr std::uint8_t effectMask = 0x3F;
  // Reports per second by polling code 0-6.
  static constexpr std::array<int, 7> pollingRates{125, 250, 500, 1000, 2000, 4000, 8000};

  using Block = std::array<std::uint8_t, length>;

  // A key combination a profile can lock; the value is its bit in byte 22.
  enum class KeyLock { win = 0, altTab = 1, altF4 = 2, ctrlEsc = 4, altEsc = 7 };
  static constexpr std::array<KeyLock, 5> allKeyLocks{KeyLock::win, KeyLock::altTab, KeyLock::altF4,
                                                      KeyLock::ctrlEsc, KeyLock::altEsc};
  // Accepts exactly 0, 1, 2, 4 and 7.
  static std::optional<KeyLock> keyLockFromRawValue(int rawValue);

  int profile = 0;  // the index as the vendor protocol numbers it
  Block raw{};

  // The first 64 bytes of a profile reply (later bytes are dropped). Throws
  // OrvaneError::malformedReply "profile block too short (N)" for fewer.
  static ProfileConfig decode(int profile, std::span<const std::uint8_t> payload);

  std::uint8_t effect() const;                 // byte 1 & 0x3F
  int brightness() const;                      // byte 2 as stored, not capped
  int speed() const;                           // 4 - byte 3, or 0 when byte 3 > 4
  std::uint8_t effectParameter() const;        // byte 4
  bool randomColor() const;                    // byte 5 != 0
  LEDColor color() const;                      // bytes 6-8
  std::array<LEDColor, 3> colorSlots() const;  // bytes 25-27, 28-30, 31-33
  std::vector<KeyLock> keyLocks() const;       // set bits of byte 22, in case order
  int sleepSeconds() const;                    // bytes 34-35
  int deepSleepMinutes() const;                // bytes 36-37
  int wiredPollingCode() const;                // byte 53
  int wirelessPollingCode() const;             // byte 54
  // pollingRates[code] for 0-6, else absent.
  static std::optional<int> pollingRate(int code);

  // The block as editable settings (brightness capped at 4; timers as stored).
  ProfileSettings settings() const;

  // A copy of the block with the patch's listed fields written from its
  // clamped values; a patch without values changes nothing.
  Block applying(const ProfilePatch& patch) const;

  // The ranges of the writable prefix in which `newBlock` differs from this
  // block. A difference at most `gap` unchanged bytes after the previous range
  // extends it; a negative gap never merges.
  std::vector<ByteRange> changedRanges(std::span<const std::uint8_t> newBlock, int gap) const;

  friend bool operator==(const ProfileConfig&, const ProfileConfig&) = default;
};

// "WIN", "ALT+TAB", "ALT+F4", "CTRL+ESC", "ALT+ESC".
std::string_view description(ProfileConfig::KeyLock lock);

}  // namespace orvane
