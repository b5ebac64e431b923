// Reads a resources stream that the .NET runtime's own ResourceWriter wrote
// (Fixtures/make-updater-resources.sh), so that the reader is checked against
// the real format and not only against our own builder of it.

#include <gtest/gtest.h>

#include <filesystem>

#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/DotNetResources.hpp"
#include "OrvaneCore/Firmware/UpdaterImage.hpp"
#include "OrvaneTestSupport/FileContents.hpp"

namespace orvane::dot_net_resources_fixture_tests {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fixture() {
  const auto path =
      std::filesystem::path(ORVANE_TESTS_DIR) / "Firmware" / "Fixtures" / "updater.resources";
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  return orvane::testing::readBytes(path);
}

// What the script put in "code_2M" and "param_128K".
Bytes telinkImage() {
  Bytes image(100);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  image[24] = 100;
  image[25] = image[26] = image[27] = 0;
  std::uint32_t crc = Checksums::crc32(std::span(image).first(96));
  for (int i = 0; i < 4; ++i) image[96 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

Bytes code() {
  Bytes out(256, 0xAA);
  out[48] = out[49] = out[50] = 0;
  out[51] = 100;
  auto image = telinkImage();
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

Bytes parameters() {
  Bytes out(96, 0x00);
  auto put = [&](std::size_t at, std::string_view text) {
    std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(64, "046A");
  put(68, "01E2");
  put(72, "5");
  put(80, "FFEF");
  return out;
}

}  // namespace

TEST(DotNetResourcesFixture, ReadsTheByteArraysOfARealStream) {
  const auto resources = DotNetResources::resources(fixture());
  const DotNetResources::Resources expected = {
      {"code_2M", code()},
      {"param_128K", parameters()},
      {"图标", {1, 2, 3}},
      {"Empty", {}},
  };
  EXPECT_EQ(resources, expected);  // the string and the integer are not byte arrays
}

TEST(DotNetResourcesFixture, ExtractsTheImageFromAnUpdaterAroundIt) {
  // The stream as a Windows executable carries it: somewhere in the middle.
  Bytes updater = {'M', 'Z'};
  updater.resize(4096, 0x90);
  const auto stream = fixture();
  updater.insert(updater.end(), stream.begin(), stream.end());
  updater.resize(updater.size() + 1000, 0x00);

  const auto image = UpdaterImage::fromUpdater(updater);
  EXPECT_EQ(image.vendorID, 0x046A);
  EXPECT_EQ(image.productID, 0x01E2);
  EXPECT_EQ(image.reportID, 5);
  EXPECT_EQ(image.usagePage, 0xFFEF);
  EXPECT_EQ(image.firmware, telinkImage());
  EXPECT_NO_THROW(image.validateTelink());
}

}  // namespace orvane::dot_net_resources_fixture_tests
