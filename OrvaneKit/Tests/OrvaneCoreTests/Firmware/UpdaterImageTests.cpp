/*
 * Checks UpdaterImage: extraction from the parameter and code resources and from whole updater
 * files, the parsing rules for the four target fields, the size limits, where the embedded CRC
 * sits, the Telink checks in validateTelink, and that every truncated updater throws the
 * missing-resources error. The failure helper runs a body and returns the error case it throws, so
 * each test compares whole error values.
 */
#include "OrvaneCore/Firmware/UpdaterImage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "Support/FakeOTATarget.hpp"
#include "UpdaterFile.hpp"

namespace orvane::updater_image_tests {

using namespace orvane::testing;

namespace {

using ota::telinkImage;

constexpr std::size_t kVendorAt = kUpdaterVendorAt, kProductAt = kUpdaterProductAt,
                      kReportAt = kUpdaterReportAt, kUsageAt = kUpdaterUsagePageAt;

void put(Bytes& out, std::size_t at, const Bytes& value) {
  std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes parameters(const UpdaterTarget& target = {}) { return updaterParameters(target); }

Bytes code(const Bytes& image, std::optional<std::uint32_t> declared = std::nullopt) {
  return updaterCode(image, declared);
}

// Only OrvaneError is caught. If nothing is thrown, the helper records a failure and returns a
// default case.
OrvaneError::Case failure(const std::function<void()>& body) {
  try {
    body();
  } catch (const OrvaneError& error) {
    return error.value();
  }
  ADD_FAILURE() << "no error";
  return OrvaneError::Case{};
}

OrvaneError::Case formatError(std::string text) {
  return OrvaneError::FirmwareFormat{std::move(text)};
}

// The test expects this format error for every unparsable parameter field.
const char* const kUnparsable = "无法解析 VID/PID/ReportID/UsagePage";

}  // namespace

// Trailing bytes past the declared length are dropped. The test expects the embedded CRC to equal
// the CRC-32 of all but the last four image bytes.
TEST(UpdaterImage, ExtractsFromResources) {
  Bytes image = telinkImage(100);
  Bytes codeBytes = code(image);
  append(codeBytes, Bytes(40, 0x11));  // bytes after the image are ignored
  auto extracted = UpdaterImage::fromResources(parameters(), codeBytes);
  EXPECT_EQ(extracted.vendorID, 0x046A);
  EXPECT_EQ(extracted.productID, 0x01E2);
  EXPECT_EQ(extracted.reportID, 5);
  EXPECT_EQ(extracted.usagePage, 0xFFEF);
  EXPECT_EQ(extracted.firmware, image);
  EXPECT_EQ(extracted.embeddedCRC, Checksums::crc32(std::span(image).first(96)));
  EXPECT_EQ(extracted.headerLength(), 100u);
  EXPECT_EQ(extracted.computedCRC(), extracted.embeddedCRC);
  EXPECT_NO_THROW(extracted.validateTelink());
}

TEST(UpdaterImage, ParameterFields) {
  struct Case {
    const char* what;
    std::size_t at;
    Bytes raw;  // written over the field of a sound parameter block
    std::optional<std::uint32_t> value;
  };
  // ASCII text followed by optional raw bytes.
  auto with = [](std::string_view text, std::initializer_list<std::uint8_t> after = {}) {
    Bytes out = asciiBytes(text);
    out.insert(out.end(), after);
    return out;
  };
  // Vendor and product are hex and end at 0x00, at 0xFF, or at the next field. A plus sign is
  // accepted, and a minus only before zero. No 0x prefix, leading blank or invalid UTF-8 is
  // accepted. The report field is decimal, and blanks or tabs around it are trimmed, but not a
  // line feed. The usage page takes up to 16 hex digits and must fit in 16 bits.
  const std::vector<Case> cases = {
      {"vendor ends at 0x00", kVendorAt, with("46A", {0x00}), 0x046A},
      {"vendor ends at 0xFF", kVendorAt, with("12", {0xFF, '3'}), 0x12},
      {"vendor lower case", kVendorAt, with("abcd"), 0xABCD},
      {"vendor with plus", kVendorAt, with("+1a", {0}), 0x1A},
      {"vendor minus zero", kVendorAt, with("-0", {0}), 0},
      {"vendor minus one", kVendorAt, with("-1", {0}), std::nullopt},
      {"vendor sign alone", kVendorAt, with("+", {0}), std::nullopt},
      {"vendor empty at 0x00", kVendorAt, {0x00, '1', '2', '3'}, std::nullopt},
      {"vendor empty at 0xFF", kVendorAt, {0xFF, '1', '2', '3'}, std::nullopt},
      {"vendor prefix 0x", kVendorAt, with("0x1", {0}), std::nullopt},
      {"vendor blank", kVendorAt, with(" 12", {0}), std::nullopt},
      {"vendor not UTF-8", kVendorAt, {'1', 0xC3, 0}, std::nullopt},
      {"product cut to four", kProductAt, with("01E2"), 0x01E2},  // report field follows
      {"report decimal", kReportAt, with("05"), 5},
      {"report blank before", kReportAt, with(" 7"), 7},
      {"report blank after", kReportAt, with("7 "), 7},
      {"report tab", kReportAt, with("\t7"), 7},
      {"report 99", kReportAt, with("99"), 99},
      {"report hex digit", kReportAt, with("0A"), std::nullopt},
      {"report blanks only", kReportAt, with("  "), std::nullopt},
      {"report line feed", kReportAt, with("\n7"), std::nullopt},
      {"report empty", kReportAt, {0x00, 0x00}, std::nullopt},
      {"usage page", kUsageAt, with("0000FFEF", {0}), 0xFFEF},
      {"usage page 16 digits", kUsageAt, with("000000000000ffef"), 0xFFEF},
      {"usage page overflow", kUsageAt, with("10000", {0}), std::nullopt},
      {"usage page long overflow", kUsageAt, with("FFFFFFFFFFFFFFFF"), std::nullopt},
  };
  for (const auto& c : cases) {
    Bytes params = parameters();
    // Clears the default usage page digits, so only the written text stays in the field.
    if (c.at == kUsageAt) std::fill(params.begin() + kUsageAt, params.end(), 0x00);
    put(params, c.at, c.raw);
    Bytes codeBytes = code(telinkImage(64));
    if (!c.value) {
      EXPECT_EQ(failure([&] { UpdaterImage::fromResources(params, codeBytes); }),
                formatError(kUnparsable))
          << c.what;
      continue;
    }
    auto image = UpdaterImage::fromResources(params, codeBytes);
    // Reads back the field that this case wrote.
    std::uint32_t read = c.at == kVendorAt    ? image.vendorID
                         : c.at == kProductAt ? image.productID
                         : c.at == kReportAt  ? image.reportID
                                              : image.usagePage;
    EXPECT_EQ(read, *c.value) << c.what;
  }
}

TEST(UpdaterImage, ParametersBeyondNinetySixBytesAreNotRead) {
  // Every byte from 80 to 95 becomes a digit. The extra 'F' lands at 96, beyond the 96 bytes that
  // are read.
  Bytes params = parameters({"1", "2", "3", ""});
  put(params, kUsageAt, asciiBytes("0123456789ABCDEF"));  // 16 digits up to the end
  params.push_back('F');
  EXPECT_EQ(failure([&] { UpdaterImage::fromResources(params, code(telinkImage(64))); }),
            formatError(kUnparsable));  // 0x0123456789ABCDEF overflows; the 17th is not read
  put(params, kUsageAt, asciiBytes("000000000000ABCD"));
  EXPECT_EQ(UpdaterImage::fromResources(params, code(telinkImage(64))).usagePage, 0xABCD);
}

// Parameters need 96 bytes, and the code needs more than its 256-byte header. The declared length
// must be at least 33, below 0x200000, and no more than the bytes after the header. The error
// gives the declared value in decimal.
TEST(UpdaterImage, SizeLimits) {
  struct Case {
    std::size_t parameterBytes;
    std::size_t codeBytes;  // resized from a header declaring `declared`
    std::uint32_t declared;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases = {
      {95, 256 + 64, 64, "参数或固件资源过小"},
      {96, 256, 64, "参数或固件资源过小"},
      {96, 256 + 33, 33, std::nullopt},
      {96, 256 + 33, 32, "固件大小异常 32"},
      {96, 256 + 33, 0, "固件大小异常 0"},
      {96, 256 + 99, 100, "固件大小异常 100"},
      {96, 256 + 100, 100, std::nullopt},
      {96, 256 + 0x1FFFFF, 0x1FFFFF, std::nullopt},
      {96, 256 + 0x200000, 0x200000, "固件大小异常 2097152"},
      {96, 300, 0xFFFFFFFF, "固件大小异常 4294967295"},
      {96, 300, 0xFFFFFF00, "固件大小异常 4294967040"},
  };
  for (const auto& c : cases) {
    Bytes params = parameters();
    params.resize(c.parameterBytes);
    // Writes only the header with the declared length, then resize fills the rest with 0x5A.
    Bytes codeBytes = code({}, c.declared);
    codeBytes.resize(c.codeBytes, 0x5A);
    if (c.error) {
      EXPECT_EQ(failure([&] { UpdaterImage::fromResources(params, codeBytes); }),
                formatError(*c.error))
          << c.declared;
    } else {
      auto image = UpdaterImage::fromResources(params, codeBytes);
      EXPECT_EQ(image.firmware.size(), c.declared);
    }
  }
}

TEST(UpdaterImage, EmbeddedCRCIsTheLastFourBytesLittleEndian) {
  Bytes image(40, 0x00);
  // Bytes 36–39 of a 40-byte image are read little-endian as 0x12345678.
  put(image, 36, {0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(UpdaterImage::fromResources(parameters(), code(image)).embeddedCRC, 0x12345678u);
}

TEST(UpdaterImage, ExtractsFromAnUpdaterFile) {
  Bytes image = telinkImage(80);
  ResourcesStreamBuilder stream;
  stream.add(TestResource::bytes(u"param_128K", parameters()))
      .add(TestResource::bytes(u"code_2M", code(image)));
  // A DOS prologue before the stream and 33 zero bytes after it do not stop extraction.
  Bytes updater = asciiBytes("MZ\x90 this program cannot be run in DOS mode");
  append(updater, stream.build());
  append(updater, Bytes(33, 0));
  auto extracted = UpdaterImage::fromUpdater(updater);
  EXPECT_EQ(extracted.firmware, image);
  EXPECT_EQ(extracted.vendorID, 0x046A);
}

TEST(UpdaterImage, UpdaterWithoutBothResourcesIsNotAnOTAUpdater) {
  const std::string text = "不是 Telink USB_OTA 升级程序（缺少 code_2M / param_128K 资源）";
  std::vector<std::vector<std::u16string>> namesets = {
      {}, {u"code_2M"}, {u"param_128K"}, {u"code_2m", u"param_128K"}};
  for (const auto& names : namesets) {
    ResourcesStreamBuilder stream;
    for (const auto& name : names)
      stream.add(
          TestResource::bytes(name, name == u"param_128K" ? parameters() : code(telinkImage(64))));
    Bytes updater = names.empty() ? asciiBytes("MZ") : stream.build();
    EXPECT_EQ(failure([&] { UpdaterImage::fromUpdater(updater); }), formatError(text));
  }
}

TEST(UpdaterImage, Validation) {
  using Mutation = std::function<void(UpdaterImage&)>;
  auto keep = [](UpdaterImage&) {};
  auto checksum = [](std::string text) -> OrvaneError::Case {
    return OrvaneError::ChecksumMismatch{std::move(text)};
  };
  struct Case {
    const char* what;
    std::size_t length;
    Mutation mutate;  // applied after the embedded CRC is set to the computed one
    std::optional<OrvaneError::Case> error;
  };
  // A CRC of 0 or all ones is refused outright. The header length at byte 24 must equal the image
  // length. 0xFFFF0 bytes would need 0x10000 packets, while 0xFFFEF still fits. An image under 28
  // bytes is a size error.
  const std::vector<Case> cases = {
      {"sound", 64, keep, std::nullopt},
      {"least extracted", 33, keep, std::nullopt},
      {"last below packet limit", 0xFFFEF, keep, std::nullopt},
      {"CRC zero", 64, [](auto& i) { i.embeddedCRC = 0; }, checksum("固件 CRC 为 0 或 0xFFFFFFFF")},
      {"CRC all ones", 64, [](auto& i) { i.embeddedCRC = 0xFFFFFFFF; },
       checksum("固件 CRC 为 0 或 0xFFFFFFFF")},
      {"CRC differs", 64, [](auto& i) { i.embeddedCRC = 0x0000ABCD; },
       std::nullopt},  // the text names the computed CRC: checked below
      {"header length", 64,
       [](auto& i) {
         // The CRC is recomputed after the header length is changed, so only the header check
         // fails.
         i.firmware[24] = 63;
         i.embeddedCRC = i.computedCRC();
       },
       formatError("Telink 头部长度 63 ≠ 镜像长度 64")},
      {"packet limit", 0xFFFF0, keep, formatError("固件超出 16 位包序号范围")},
      {"too short for header", 28, [](auto& i) { i.firmware.resize(27); },
       formatError("固件大小异常 27")},
      {"empty", 28, [](auto& i) { i.firmware.clear(); }, formatError("固件大小异常 0")},
  };
  for (const auto& c : cases) {
    // The CRC starts at 0 and is then set to the computed value, so unchanged cases pass the CRC
    // check.
    UpdaterImage image{0x046A, 0x01E2, 5, 0xFFEF, telinkImage(c.length), 0};
    image.embeddedCRC = image.computedCRC();
    c.mutate(image);
    if (c.error) {
      EXPECT_EQ(failure([&] { image.validateTelink(); }), *c.error) << c.what;
    } else if (image.embeddedCRC != image.computedCRC()) {
      char text[80];
      std::snprintf(text, sizeof text, "固件 CRC 0x0000ABCD ≠ 计算值 0x%08X", image.computedCRC());
      EXPECT_EQ(failure([&] { image.validateTelink(); }), checksum(text)) << c.what;
    } else {
      EXPECT_NO_THROW(image.validateTelink()) << c.what;
    }
  }
}

TEST(UpdaterImage, DerivedValuesOfShortImages) {
  UpdaterImage image{1, 2, 3, 4, {1, 2, 3}, 0};
  // With only three bytes, headerLength gives 0 and computedCRC gives 0xFFFFFFFF instead of
  // throwing.
  EXPECT_EQ(image.headerLength(), 0u);
  EXPECT_EQ(image.computedCRC(), 0xFFFFFFFFu);
  image.firmware = Bytes(28, 0);
  // With 28 bytes present, the header length is read from offset 24.
  image.firmware[24] = 28;
  EXPECT_EQ(image.headerLength(), 28u);
}

TEST(UpdaterImage, EveryTruncatedUpdaterFailsCleanly) {
  ResourcesStreamBuilder stream;
  stream.add(TestResource::bytes(u"param_128K", parameters()))
      .add(TestResource::bytes(u"code_2M", code(telinkImage(40))));
  Bytes updater = asciiBytes("MZ");
  append(updater, stream.build());
  const OrvaneError::Case missing =
      formatError("不是 Telink USB_OTA 升级程序（缺少 code_2M / param_128K 资源）");
  // Every prefix of the stream, from empty through "MZ" alone, must give the missing-resources
  // error. Only the complete file extracts.
  for (std::size_t length = 0; length < updater.size(); ++length) {
    Bytes cut(updater.begin(), updater.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(failure([&] { UpdaterImage::fromUpdater(cut); }), missing) << length;
  }
  EXPECT_NO_THROW(UpdaterImage::fromUpdater(updater));
}

}  // namespace orvane::updater_image_tests
