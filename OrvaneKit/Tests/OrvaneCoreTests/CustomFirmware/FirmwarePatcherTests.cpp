/*
 * Tests for FirmwarePatcher, which checks a stock UpdaterImage against a FirmwareDefinition's
 * fingerprint, resolves the selections, checks each chosen edit's original bytes and offsets, then
 * applies the edits and rewrites the trailing CRC. One 256-byte sealed image and the definition
 * built from it by `definitionFor` are shared by all the tests. `forcingBytes` computes a
 * four-byte edit that drives the patched CRC to a chosen value, so the zero and all-ones refusal
 * can be reached. The tests also check that errors come in a fixed order and that a failed build
 * leaves its input untouched.
 */
#include "OrvaneCore/CustomFirmware/FirmwarePatcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CustomFirmware/DefinitionTestSupport.hpp"
#include "OrvaneCore/CustomFirmware/CustomFirmwareError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::firmware_patcher_tests {

using namespace orvane::testing;

namespace {

// The image size used throughout, so the CRC occupies bytes 252 to 255.
constexpr std::size_t kSize = 256;

// The four bytes to write at `at` so that the image's CRC becomes `target`.
// CRC-32 is affine in its input, so the bytes follow from running the CRC
// backwards from the target to the edit.
std::array<std::uint8_t, 4> forcingBytes(const Bytes& image, std::size_t at, std::uint32_t target) {
  // Byte-at-a-time CRC table, plus its inverse keyed by each entry's top byte. Every entry's top
  // byte is distinct, so one step of the CRC can be undone.
  std::array<std::uint32_t, 256> table{};
  std::array<std::uint8_t, 256> byTopByte{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
    byTopByte[c >> 24] = static_cast<std::uint8_t>(i);
  }
  // Undoes one CRC step. The top byte of the later state names the table entry that was XORed in,
  // and removing that entry and shifting back recovers the earlier state's upper 24 bits. The low
  // byte is the table index XOR the byte that was fed in.
  auto backward = [&](std::uint32_t state, std::uint8_t byte) {
    const std::uint8_t index = byTopByte[state >> 24];
    return ((state ^ table[index]) << 8) | static_cast<std::uint8_t>(index ^ byte);
  };
  // Runs the CRC register forward over bytes 0 to at-1, with no final XOR.
  std::uint32_t before = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < at; ++i) before = (before >> 8) ^ table[(before ^ image[i]) & 0xFF];
  std::uint32_t after = target;
  // Unwinds from the target back through the bytes after the edit, down to at+4. With at=100 and
  // 256 bytes, these are bytes 251 down to 104.
  for (std::size_t i = image.size() - 4; i > at + 4; --i) after = backward(after, image[i - 1]);
  // Feeding four bytes from state s gives the same result as feeding four zeros from s XOR those
  // bytes packed little-endian. So unwinding four zeros gives the state needed, and XOR with
  // `before` gives the bytes.
  for (int i = 0; i < 4; ++i) after = backward(after, 0);
  const std::uint32_t value = after ^ before;
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Copies `length` bytes starting at `at`. The caller keeps at+length within the image.
Bytes slice(const Bytes& image, std::size_t at, std::size_t length) {
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
               image.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// Options over the stock image: fn (on: one byte at 0x40), keys (swap: two
// bytes at 0x50 and one at 0x60), force (zero and ones: four bytes at 100
// that make the patched CRC 0 or 0xFFFFFFFF).
FirmwareDefinition definitionFor(const UpdaterImage& stock) {
  // Every edit takes its original bytes from the image itself, so the originals match the stock
  // image and the fingerprint's size and CRC do too.
  const Bytes& f = stock.firmware;
  auto flip = [&](std::size_t at, std::size_t length) {
    Bytes replacement = slice(f, at, length);
    // XOR with a nonzero constant changes every byte, so each edited byte is sure to differ from
    // the stock byte.
    for (auto& b : replacement) b ^= 0x5A;
    return ByteEdit{static_cast<std::int64_t>(at), slice(f, at, length), replacement};
  };
  auto forced = [&](std::uint32_t target) {
    auto bytes = forcingBytes(f, 100, target);
    return ByteEdit{100, slice(f, 100, 4), Bytes(bytes.begin(), bytes.end())};
  };
  return FirmwareDefinition{
      "def",
      "Def",
      std::nullopt,
      FirmwareFingerprint{stock.vendorID, stock.productID, 0x0117, "ABC",
                          static_cast<std::int64_t>(f.size()), stock.embeddedCRC},
      {OptionGroup{"g", "G", std::nullopt}},
      {CustomizationOption{
           "fn",
           "g",
           "Fn",
           std::nullopt,
           OptionStability::verified,
           {OptionValue{"stock", "", true, {}}, OptionValue{"on", "On", false, {flip(0x40, 1)}}},
           true},
       CustomizationOption{"keys",
                           "g",
                           "Keys",
                           std::nullopt,
                           OptionStability::experimental,
                           {OptionValue{"stock", "", true, {}},
                            OptionValue{"swap", "Swap", false, {flip(0x60, 1), flip(0x50, 2)}}},
                           true},
       CustomizationOption{
           "force",
           "g",
           "Force",
           std::nullopt,
           OptionStability::experimental,
           {OptionValue{"stock", "", true, {}}, OptionValue{"zero", "Zero", false, {forced(0)}},
            OptionValue{"ones", "Ones", false, {forced(0xFFFFFFFFu)}}},
           false}}};
}

// Runs a build and hands back the thrown error of type Error. The tests treat an empty result as
// no such error.
template <class Error>
std::optional<Error> buildError(const FirmwareSelections& selections,
                                const FirmwareDefinition& definition, const UpdaterImage& stock) {
  return orvane::testing::thrownError<Error>(
      [&] { FirmwarePatcher::build(selections, definition, stock); });
}

}  // namespace

TEST(FirmwarePatcher, BuildsACustomImageAndBackAgain) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  const FirmwareDefinition definition = definitionFor(stock);

  // Choosing "stock" for force is dropped from the recorded selections, and keys lists its edits
  // at 0x60 then 0x50, yet the build returns the edits sorted by offset.
  const CustomFirmwareBuild custom = FirmwarePatcher::build(
      {{"fn", "on"}, {"keys", "swap"}, {"force", "stock"}}, definition, stock);
  EXPECT_EQ(custom.definitionID, "def");
  EXPECT_EQ(custom.selections, (FirmwareSelections{{"fn", "on"}, {"keys", "swap"}}));
  ASSERT_EQ(custom.edits.size(), 3u);
  EXPECT_EQ(custom.edits[0].offset, 0x40);
  EXPECT_EQ(custom.edits[1].offset, 0x50);
  EXPECT_EQ(custom.edits[2].offset, 0x60);
  // One byte at 0x40, two at 0x50, one at 0x60.
  EXPECT_EQ(custom.changedByteCount(), 4);
  EXPECT_FALSE(custom.isStock());

  // Only the edited bytes and the CRC differ; the CRC is the image's own.
  ASSERT_EQ(custom.image.firmware.size(), kSize);
  for (std::size_t i = 0; i < kSize; ++i) {
    // The last four bytes are excluded from the not-equal check because only the CRC as a whole
    // must change, not every one of its bytes.
    const bool edited = i == 0x40 || i == 0x50 || i == 0x51 || i == 0x60 || i >= kSize - 4;
    if (!edited) {
      EXPECT_EQ(custom.image.firmware[i], stock.firmware[i]) << i;
    } else if (i < kSize - 4) {
      EXPECT_NE(custom.image.firmware[i], stock.firmware[i]) << i;
    }
  }
  EXPECT_EQ(custom.crc(), Checksums::crc32(std::span(custom.image.firmware).first(kSize - 4)));
  // The stored CRC is little-endian in the last four bytes.
  EXPECT_EQ(custom.crc(), readLE32(custom.image.firmware, kSize - 4));
  EXPECT_NE(custom.crc(), stock.embeddedCRC);
  EXPECT_NO_THROW(custom.image.validateTelink());
  EXPECT_EQ(custom.image.vendorID, stock.vendorID);
  EXPECT_EQ(custom.image.reportID, stock.reportID);
  EXPECT_EQ(custom.image.usagePage, stock.usagePage);
  EXPECT_EQ(stock.firmware, telinkImage(kSize));  // the stock image is untouched

  // The inverse definition over the custom image restores the stock image,
  // CRC included.
  FirmwareDefinition inverse = definitionFor(custom.image);
  // The inverse definition is fingerprinted from the custom image, so it accepts that image as its
  // stock. Its one value swaps original and replacement on every edit.
  inverse.options = {
      CustomizationOption{"undo",
                          "g",
                          "Undo",
                          std::nullopt,
                          OptionStability::experimental,
                          {OptionValue{"stock", "", true, {}}, OptionValue{"back", "", false, {}}},
                          true}};
  for (const auto& edit : custom.edits) {
    inverse.options[0].values[1].edits.push_back(
        ByteEdit{edit.offset, edit.replacement, edit.original});
  }
  const CustomFirmwareBuild back =
      FirmwarePatcher::build({{"undo", "back"}}, inverse, custom.image);
  // Resealing after the undo brings back the stock CRC, so the whole image matches, trailer
  // included.
  EXPECT_EQ(back.image, stock);
}

TEST(FirmwarePatcher, StockChoicesGiveTheStockImage) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  const FirmwareDefinition definition = definitionFor(stock);
  for (const FirmwareSelections& selections :
       {FirmwareSelections{}, FirmwareSelections{{"fn", "stock"}, {"keys", "stock"}}}) {
    const CustomFirmwareBuild build = FirmwarePatcher::build(selections, definition, stock);
    EXPECT_EQ(build.image, stock);
    EXPECT_TRUE(build.isStock());
    EXPECT_TRUE(build.selections.empty());
    EXPECT_EQ(build.changedByteCount(), 0);
  }
}

TEST(FirmwarePatcher, RefusesAPatchedImageWhoseCRCWouldBeZeroOrAllOnes) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  const FirmwareDefinition definition = definitionFor(stock);
  // Each forced value makes the patched CRC exactly 0 or exactly 0xFFFFFFFF, so the build must
  // refuse both.
  for (const char* value : {"zero", "ones"}) {
    auto error = buildError<OrvaneError>({{"force", value}}, definition, stock);
    ASSERT_TRUE(error) << value;
    EXPECT_EQ(*error, OrvaneError::checksumMismatch("固件 CRC 为 0 或 0xFFFFFFFF")) << value;
  }
}

TEST(FirmwarePatcher, CustomFirmwareErrorsInCheckOrder) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  const FirmwareDefinition definition = definitionFor(stock);
  const std::uint32_t crc = stock.embeddedCRC;
  using E = CustomFirmwareError;
  struct Case {
    std::string name;
    FirmwareSelections selections;
    std::function<void(UpdaterImage&, FirmwareDefinition&)> change;
    E expected;
  };
  // The order of the cases follows the check order. A fingerprint mismatch wins over unknown
  // selections, which win over definition issues.
  const std::vector<Case> cases = {
      {"another vendor, same CRC",
       {},
       [](UpdaterImage& s, FirmwareDefinition&) { s.vendorID = 1; },
       E::stockMismatch(crc, crc)},
      {"another product before unknown selections",
       {{"nope", "x"}},
       [](UpdaterImage& s, FirmwareDefinition&) { s.productID = 1; },
       E::stockMismatch(crc, crc)},
      {"another size",
       {},
       [](UpdaterImage& s, FirmwareDefinition&) { s.firmware.push_back(0); },
       E::stockMismatch(crc, crc)},
      {"another CRC",
       {},
       [](UpdaterImage& s, FirmwareDefinition&) { s.embeddedCRC ^= 1; },
       E::stockMismatch(crc, crc ^ 1)},
      {"unknown selections",
       {{"fn", "x"}, {"nope", "on"}},
       [](UpdaterImage&, FirmwareDefinition&) {},
       E::unknownSelections({"fn=x", "nope"})},
      {"a chosen value's original is not there",
       {{"keys", "swap"}, {"fn", "on"}},
       [](UpdaterImage&, FirmwareDefinition& d) {
         // Both chosen options get wrong originals here: keys at 0x50 and fn at 0x40. The expected
         // error lists only fn at 0x40, the lower offset.
         d.options[1].values[1].edits[1].original = {0, 0};
         d.options[0].values[1].edits[0].original = {0};
       },
       E::invalidDefinition("def", {DefinitionIssue::originalMismatch("fn", 0x40)})},
      {"a hand-built edit in the header",
       {{"fn", "on"}},
       [](UpdaterImage& s, FirmwareDefinition& d) {
         // The original matches the stock byte, so only the protected range at offset 47 can trip.
         d.options[0].values[1].edits[0] = ByteEdit{47, {s.firmware[47]}, {0}};
       },
       E::invalidDefinition("def", {DefinitionIssue::protectedRange("fn", 47)})},
      {"a hand-built edit on the CRC",
       {{"fn", "on"}},
       [](UpdaterImage& s, FirmwareDefinition& d) {
         // Covers two of the four CRC bytes.
         d.options[0].values[1].edits[0] =
             ByteEdit{kSize - 2, slice(s.firmware, kSize - 2, 2), {0, 0}};
       },
       E::invalidDefinition("def", {DefinitionIssue::protectedRange("fn", kSize - 2)})},
      {"a hand-built edit past the end",
       {{"fn", "on"}},
       [](UpdaterImage&, FirmwareDefinition& d) {
         // Adding the three-byte length to this offset would overflow int64. It is reported as out
         // of range rather than wrapping.
         d.options[0].values[1].edits[0] = ByteEdit{INT64_MAX - 1, {1, 2, 3}, {4, 5, 6}};
       },
       E::invalidDefinition("def", {DefinitionIssue::outOfRange("fn", INT64_MAX - 1)})},
      {"a hand-built edit before the start",
       {{"fn", "on"}},
       [](UpdaterImage&, FirmwareDefinition& d) {
         d.options[0].values[1].edits[0] = ByteEdit{-1, {1}, {2}};
       },
       E::invalidDefinition("def", {DefinitionIssue::outOfRange("fn", -1)})},
      {"a hand-built edit that would grow the image",
       {{"fn", "on"}},
       [](UpdaterImage& s, FirmwareDefinition& d) {
         // A replacement longer than its original is reported as a length mismatch, naming the
         // option and the value.
         d.options[0].values[1].edits[0] = ByteEdit{0x40, {s.firmware[0x40]}, {1, 2}};
       },
       E::invalidDefinition("def", {DefinitionIssue::lengthMismatch("fn", "on")})},
  };
  for (const auto& c : cases) {
    // Each case mutates its own copies. `before` then checks that a failed build leaves its image
    // argument unchanged.
    UpdaterImage image = stock;
    FirmwareDefinition def = definition;
    c.change(image, def);
    const UpdaterImage before = image;
    auto error = buildError<CustomFirmwareError>(c.selections, def, image);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(*error, c.expected) << c.name << ": " << error->what();
    EXPECT_EQ(image, before) << c.name;
  }
}

TEST(FirmwarePatcher, AMismatchOutsideTheChosenValuesDoesNotStopTheBuild) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  FirmwareDefinition definition = definitionFor(stock);
  // This breaks keys, which is not chosen. Only the chosen values' originals are checked.
  definition.options[1].values[1].edits[0].original = {0};
  EXPECT_NO_THROW(FirmwarePatcher::build({{"fn", "on"}}, definition, stock));
}

TEST(FirmwarePatcher, TheStockImageMustPassTheTelinkCheck) {
  Bytes firmware = telinkImage(kSize);
  // The byte is flipped after sealing, so the CRC read from the trailer no longer matches the
  // content.
  firmware[60] ^= 1;  // the embedded CRC no longer matches
  const UpdaterImage stock = updaterImage(firmware);
  auto error = buildError<OrvaneError>({}, definitionFor(stock), stock);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is<OrvaneError::ChecksumMismatch>());
}

// Unlike build, originalMismatches scans every value of every option, whether chosen or not.
TEST(FirmwarePatcher, OriginalMismatchesListsEveryPlaceOnce) {
  const UpdaterImage stock = updaterImage(telinkImage(kSize));
  FirmwareDefinition definition = definitionFor(stock);
  EXPECT_TRUE(FirmwarePatcher::originalMismatches(definition, stock.firmware).empty());

  definition.options[0].values[1].edits[0].original = {0xEE};
  // Two values of one option mismatching at one offset: once.
  definition.options[2].values[1].edits[0].original = {0, 0, 0, 0};
  // The zero and ones values both mismatch at offset 100, yet the result lists 100 once.
  definition.options[2].values[2].edits[0].original = {0, 0, 0, 0};
  // A two-byte edit starting at the last byte runs past the end. It is expected as an original
  // mismatch at 255, not as an out-of-range issue.
  definition.options[2].values.push_back(OptionValue{
      "far", "", false, {ByteEdit{static_cast<std::int64_t>(kSize) - 1, {0, 0}, {1, 1}}}});
  EXPECT_EQ(FirmwarePatcher::originalMismatches(definition, stock.firmware),
            (std::vector<DefinitionIssue>{DefinitionIssue::originalMismatch("fn", 0x40),
                                          DefinitionIssue::originalMismatch("force", 100),
                                          DefinitionIssue::originalMismatch("force", kSize - 1)}));
}

TEST(FirmwarePatcher, ImageFromFirmware) {
  const UpdaterImage from = updaterImage(telinkImage(kSize));
  // Firmware shorter than four bytes has no trailer, so the embedded CRC is 0.
  const UpdaterImage short3 = FirmwarePatcher::image(from, {1, 2, 3});
  EXPECT_EQ(short3.embeddedCRC, 0u);
  EXPECT_EQ(short3.firmware, (Bytes{1, 2, 3}));
  // The last four bytes, 78 56 34 12, read little-endian as 0x12345678. The ids and report fields
  // come from `from`.
  const UpdaterImage four = FirmwarePatcher::image(from, {9, 0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(four.embeddedCRC, 0x12345678u);
  EXPECT_EQ(four.vendorID, from.vendorID);
  EXPECT_EQ(four.productID, from.productID);
  EXPECT_EQ(four.reportID, from.reportID);
  EXPECT_EQ(four.usagePage, from.usagePage);
}

}  // namespace orvane::firmware_patcher_tests
