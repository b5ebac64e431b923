/*
 * Table-driven test of `InstalledFirmware::identify`, which classifies a running CRC as stock
 * firmware, a saved variant, an earlier build recorded in the flash history, or unknown. Each case
 * gives definitions, variants and flash records built by small factories over one base time, and
 * states the expected result. The cases show the priorities: a stock definition match first; then
 * the newest record with the CRC (naming a variant that still carries the CRC, or else taken as an
 * earlier build); then the most recently updated variant with the CRC.
 */
#include "OrvaneCore/CustomFirmware/InstalledFirmware.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::installed_firmware_tests {

using namespace std::chrono_literals;

namespace {

// A fixed base time; every variant and record date is an offset from it.
const std::chrono::system_clock::time_point kT0{std::chrono::seconds{1'700'000'000}};

// All bytes zero except the last, so `n` alone tells the identifiers apart.
UUID uuid(std::uint8_t n) {
  UUID::Bytes bytes{};
  bytes[15] = n;
  return UUID(bytes);
}

// Only the identifier and firmware CRC are set; the rest stay default.
FirmwareDefinition definition(std::string id, std::uint32_t crc) {
  FirmwareDefinition d;
  d.id = std::move(id);
  d.firmware.crc = crc;
  return d;
}

// The definition ID is "def" followed by `n`, which the expected `Variant` results repeat, e.g.
// "def1" for variant 1.
FirmwareVariant variant(std::uint8_t n, std::optional<std::uint32_t> builtCRC,
                        std::chrono::seconds updated) {
  return FirmwareVariant(uuid(n), "v", "def" + std::to_string(n), {}, kT0, kT0 + updated, builtCRC);
}

// Record IDs start at 100 so they never equal a variant ID built by `uuid(n)` for small `n`.
FirmwareFlashRecord record(std::uint8_t n, std::uint32_t crc, std::chrono::seconds at,
                           std::optional<UUID> variantID, KeyboardID keyboard = {1, 2, 3}) {
  return FirmwareFlashRecord(uuid(100 + n), kT0 + at, keyboard, "def", crc, variantID, "v", {});
}

}  // namespace

TEST(InstalledFirmware, Identify) {
  constexpr std::uint32_t kCRC = 0xC0FFEE;
  using R = InstalledFirmware;
  struct Case {
    std::string name;
    std::vector<FirmwareDefinition> definitions;
    std::vector<FirmwareVariant> variants;
    std::vector<FirmwareFlashRecord> records;
    R expected;
  };
  // On a different keyboard and tied at 20 s with record 3; being listed first, it is the one
  // expected, which shows the keyboard plays no part.
  const auto recordB = record(2, kCRC, 20s, std::nullopt, KeyboardID{9, 9, 9});
  // In the "newest record" case the record at 10 s names variant 1 and wins, though variant 2 was
  // updated later; in the "rebuilt" case variant 1 now carries CRC 7, so the record is reported as
  // an earlier build.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, {}, R{R::Unknown{kCRC}}},
      {"stock wins, first definition",
       {definition("a", 1), definition("b", kCRC), definition("c", kCRC)},
       {variant(1, kCRC, 0s)},
       {record(1, kCRC, 0s, uuid(1))},
       R{R::Stock{"b"}}},
      {"the newest record names A",
       {},
       {variant(1, kCRC, 0s), variant(2, kCRC, 50s)},
       {record(1, kCRC, 5s, uuid(2)), record(2, kCRC, 10s, uuid(1))},
       R{R::Variant{uuid(1), "def1"}}},
      {"the named variant was rebuilt",
       {},
       {variant(1, 7, 0s)},
       {record(1, kCRC, 10s, uuid(1))},
       R{R::EarlierBuild{record(1, kCRC, 10s, uuid(1))}}},
      {"a record without variant, a variant with the CRC",
       {},
       {variant(1, kCRC, 0s)},
       {record(1, kCRC, 10s, std::nullopt)},
       R{R::Variant{uuid(1), "def1"}}},
      {"latest updated variant, ties keep the first",
       {},
       {variant(1, kCRC, 10s), variant(2, kCRC, 30s), variant(3, kCRC, 30s)},
       {},
       R{R::Variant{uuid(2), "def2"}}},
      {"records with equal dates keep the first, any keyboard",
       {},
       {},
       {record(1, kCRC, 10s, std::nullopt), recordB, record(3, kCRC, 20s, std::nullopt),
        record(4, 5, 90s, std::nullopt)},
       R{R::EarlierBuild{recordB}}},
      {"a variant never built never matches",
       {},
       {variant(1, std::nullopt, 0s)},
       {},
       R{R::Unknown{kCRC}}},
  };
  // The case name is streamed so a failing row identifies itself.
  for (const auto& c : cases) {
    EXPECT_EQ(InstalledFirmware::identify(kCRC, c.definitions, c.variants, c.records), c.expected)
        << c.name;
  }
}

}  // namespace orvane::installed_firmware_tests
