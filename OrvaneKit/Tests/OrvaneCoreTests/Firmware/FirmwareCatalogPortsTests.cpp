/*
 * Tests md5HexString, which must give 32 upper-case hex digits for any input, and
 * UnavailableFirmwareCatalog, whose releases and download both throw a network error. That error
 * carries a default message, or the reason text given to the constructor.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"
#include "OrvaneCore/Firmware/UnavailableFirmwareCatalog.hpp"
#include "Support/AsciiBytes.hpp"

using namespace orvane;
using orvane::testing::asciiBytes;

TEST(MD5HexString, IsThirtyTwoUpperCaseDigits) {
  struct Case {
    std::vector<std::uint8_t> input;
    std::string expected;
  };
  // The inputs are empty bytes, three ASCII letters, and the two extreme byte values. The expected
  // digests are upper case, so lower-case output would fail.
  const std::vector<Case> cases = {
      {{}, "D41D8CD98F00B204E9800998ECF8427E"},
      {asciiBytes("abc"), "900150983CD24FB0D6963F7D28E17F72"},
      {{0x00, 0xFF}, "D07D34EFAC6328007AD67C7E0A985E00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md5HexString(c.input), c.expected);
  }
}

TEST(UnavailableFirmwareCatalog, RefusesEveryCall) {
  UnavailableFirmwareCatalog catalog;
  // With no reason given, both calls throw a network error with this default message.
  const auto expected = OrvaneError::network("命令行不提供固件升级，请在 ORVANE Ruzezuv 里操作");
  try {
    catalog.releases({});
    ADD_FAILURE() << "releases() succeeded";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, expected);
  }
  // The release exists only so download has an argument; the test expects the same refusal for it.
  FirmwareRelease release("OV75_0117", 1, "0117", "0.1.1.7", "https://example.com/a.exe",
                          "D41D8CD98F00B204E9800998ECF8427E", false);
  try {
    catalog.download(release, {});
    ADD_FAILURE() << "download() succeeded";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, expected);
  }
  // A program that names why it has no catalog says so instead.
  UnavailableFirmwareCatalog unconfigured("没有配置官方固件目录");
  try {
    unconfigured.download(release, {});
    ADD_FAILURE() << "download() succeeded";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::network("没有配置官方固件目录"));
  }
}
