/*
 * Pins SyntheticUpdater's output to fixed bytes: the Telink image for a version and size, the
 * package that wraps it in a resources stream, and the stream encoder itself. The package tests
 * also read packages back through DotNetResources and UpdaterImage. A change to the writer must
 * therefore keep those readers agreeing, not just the byte checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneCore/Firmware/DotNetResources.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Same contract as the support header's slice: offset + count must lie within bytes.
Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  return Bytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

// Reads little-endian. The top byte is widened before the shift, because a byte promoted to int
// and shifted left 24 can pass the signed range.
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

TEST(SyntheticUpdaterImage, StockImageBytes) {
  // Size 6000 puts the trailing four-byte CRC at 5996.
  const Bytes image = SyntheticUpdater::telinkImage(0x0117, 6000);
  ASSERT_EQ(image.size(), 6000u);
  EXPECT_EQ(slice(image, 0, 8), (Bytes{0x17, 0x9A, 0x1D, 0xA0, 0x23, 0xA6, 0x29, 0xAC}));
  EXPECT_EQ(slice(image, 24, 4), (Bytes{0x70, 0x17, 0x00, 0x00}));
  EXPECT_EQ(slice(image, 32, 4), (Bytes{'K', 'N', 'L', 'T'}));
  EXPECT_EQ(slice(image, 38, 2), (Bytes{0x17, 0x01}));
  // The CRC is stored little-endian: 0x675ED3B0 from the next test appears here as B0 D3 5E 67.
  EXPECT_EQ(slice(image, 5996, 4), (Bytes{0xB0, 0xD3, 0x5E, 0x67}));
  EXPECT_EQ(slice(image, 0x100, 4), (Bytes{0x17, 0x9A, 0x1D, 0xA0}));
  EXPECT_EQ(slice(image, 0x110, 4), (Bytes{0x47, 0xCA, 0x4D, 0xD0}));
  EXPECT_EQ(slice(image, 0x204, 3), (Bytes{0x23, 0xA6, 0x29}));
  EXPECT_EQ(slice(image, 0x208, 3), (Bytes{0x2F, 0xB2, 0x35}));
}

TEST(SyntheticUpdaterImage, VersionAndCRCPerVersion) {
  struct Case {
    std::uint16_t version;
    Bytes versionBytes;
    std::uint32_t crc;
  };
  // Only the version differs between these cases, yet the CRC changes too, so the CRC depends on
  // the version.
  for (const Case& c :
       {Case{0x0117, {0x17, 0x01}, 0x675ED3B0}, Case{0x0118, {0x18, 0x01}, 0xBE08262B}}) {
    const Bytes image = SyntheticUpdater::telinkImage(c.version, 6000);
    EXPECT_EQ(slice(image, SyntheticUpdater::versionOffset, 2), c.versionBytes);
    EXPECT_EQ(le32(image, 5996), c.crc) << std::hex << c.version;
  }
}

TEST(SyntheticUpdaterImage, SizeLimits) {
  // 40 is the smallest accepted size; 39 and 0 both throw invalid_argument.
  EXPECT_EQ(SyntheticUpdater::telinkImage(1, 40).size(), 40u);
  EXPECT_THROW(SyntheticUpdater::telinkImage(1, 39), std::invalid_argument);
  EXPECT_THROW(SyntheticUpdater::telinkImage(1, 0), std::invalid_argument);
}

TEST(SyntheticUpdaterPackage, LayoutForTarok75) {
  const Bytes package = SyntheticUpdater::package(KeyboardModel::tarok75(), 0x0117);
  ASSERT_EQ(package.size(), 6658u);
  EXPECT_EQ(slice(package, 0, 2), (Bytes{'M', 'Z'}));
  EXPECT_EQ(slice(package, 2, 126), Bytes(126, 0));
  EXPECT_EQ(slice(package, 128, 12),
            (Bytes{0xCE, 0xCA, 0xEF, 0xBE, 0x01, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}));
  // The stream starts right after the 128-byte header, which is "MZ" followed by 126 zeros.
  const std::size_t stream = 128;
  EXPECT_EQ(package[stream + 55], 'P');
  EXPECT_EQ(le32(package, stream + 56), 0u);  // hashes
  EXPECT_EQ(le32(package, stream + 60), 0u);
  EXPECT_EQ(le32(package, stream + 64), 0u);  // positions
  EXPECT_EQ(le32(package, stream + 68), 25u);
  EXPECT_EQ(le32(package, stream + 72), 120u);  // data section offset
  // The MD5 pins the whole package, so any byte change in the writer fails here even when the
  // layout checks pass.
  EXPECT_EQ(SyntheticUpdater::md5(package), "6BC52F87864DD362F8A544451E5B7905");

  const auto resources = DotNetResources::resources(package);
  ASSERT_EQ(resources.size(), 2u);
  const Bytes& parameters = resources.at("param_128K");
  ASSERT_EQ(parameters.size(), 128u);
  Bytes expected(128, 0xFF);
  const std::string ids = "046A01E205";
  // The parameters resource is 0xFF-filled, with ASCII text copied in at offsets 64 and 80.
  std::copy(ids.begin(), ids.end(), expected.begin() + 64);
  const std::string page = "FFEF";
  std::copy(page.begin(), page.end(), expected.begin() + 80);
  EXPECT_EQ(parameters, expected);
  const Bytes& code = resources.at("code_2M");
  // The code resource is 6272 bytes against the 6000-byte image, and its last 16 bytes are 0xFF.
  ASSERT_EQ(code.size(), 6272u);
  EXPECT_EQ(slice(code, 48, 4), (Bytes{0x00, 0x00, 0x17, 0x70}));
  EXPECT_EQ(slice(code, 6256, 16), Bytes(16, 0xFF));
}

TEST(SyntheticUpdaterPackage, ReadsBackAsUpdaterImage) {
  for (const auto* model : {&KeyboardModel::tarok75(), &KeyboardModel::tarok98()}) {
    const Bytes package = SyntheticUpdater::package(*model, 0x0118);
    const UpdaterImage image = UpdaterImage::fromUpdater(package);
    // A model without its own OTA interface is compared against the standard one.
    const auto ota = model->ota.value_or(KeyboardModel::OTAInterface::standard());
    EXPECT_EQ(image.vendorID, model->vendorID);
    EXPECT_EQ(image.productID, model->productID);
    EXPECT_EQ(image.reportID, ota.reportID);
    EXPECT_EQ(image.usagePage, ota.usagePage);
    EXPECT_EQ(image.firmware, SyntheticUpdater::telinkImage(0x0118, 6000));
    // The same CRC the version-0x0118 case expects above.
    EXPECT_EQ(image.embeddedCRC, 0xBE08262Bu);
    EXPECT_NO_THROW(image.validateTelink());
  }
}

TEST(SyntheticUpdaterStream, EmptyStream) {
  const Bytes stream = SyntheticUpdater::resourcesStream({});
  // Even with no resources the stream has a 60-byte header, and the value at 56 equals the whole
  // length.
  ASSERT_EQ(stream.size(), 60u);
  EXPECT_EQ(stream[55], 'P');
  EXPECT_EQ(le32(stream, 56), 60u);
}

TEST(SyntheticUpdaterStream, SevenBitEncoding) {
  struct Case {
    std::uint32_t value;
    Bytes encoded;
  };
  for (const Case& c :
       {Case{0, {0x00}}, Case{20, {0x14}}, Case{127, {0x7F}}, Case{128, {0x80, 0x01}},
        Case{200, {0xC8, 0x01}}, Case{0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}}) {
    // The encoding is seven bits per byte, low group first, with the high bit set while more
    // follow. For 200, 200 & 0x7F = 0x48 | 0x80 = 0xC8, then 200 >> 7 = 1 gives 0x01.
    EXPECT_EQ(SyntheticUpdater::sevenBitEncoded(c.value), c.encoded) << c.value;
  }
}

TEST(SyntheticUpdaterStream, NonAsciiNameIsRefused) {
  // A name with non-ASCII characters throws instead of being written.
  EXPECT_THROW(SyntheticUpdater::resourcesStream({{"资源", {1}}}), std::invalid_argument);
}

}  // namespace
}  // namespace orvane
