#include "OrvaneCore/Firmware/UpdaterImage.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/DotNetResources.hpp"
#include "OrvaneCore/Support/IntegerText.hpp"
#include "OrvaneCore/Support/LittleEndian.hpp"

namespace orvane {

namespace {

constexpr std::size_t kParametersSize = 96;
constexpr std::size_t kCodeHeaderSize = 256;
constexpr std::size_t kImageLengthOffset = 48;
constexpr std::uint32_t kLeastImageLength = 33;
constexpr std::uint32_t kImageLengthLimit = 0x200000;
constexpr std::size_t kTelinkHeaderLengthOffset = 24;
constexpr std::size_t kPacketIndexLimit = 0xFFFF0;  // 16-byte packets, 16-bit index

struct TextField {
  std::size_t offset;
  std::size_t width;
};
constexpr TextField kVendorField{64, 4};
constexpr TextField kProductField{68, 4};
constexpr TextField kReportField{72, 2};
constexpr TextField kUsagePageField{80, 16};

const char* const kUnparsableParameters = "无法解析 VID/PID/ReportID/UsagePage";

// The bytes from the field's offset up to the first 0x00 or 0xFF, at most the
// field's width. The caller has checked that the parameters hold the field.
std::string_view fieldText(std::span<const std::uint8_t> parameters, TextField field) {
  auto bytes = parameters.subspan(field.offset, field.width);
  std::size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0x00 && bytes[length] != 0xFF) ++length;
  return {reinterpret_cast<const char*>(bytes.data()), length};
}

// The fields' numbers: one optional sign ("-" only for the value zero), then
// at least one digit and nothing else. Any byte outside ASCII (including what
// would be a replacement character) is not a digit.
constexpr IntegerSyntax kHexField{.radix = 16, .sign = IntegerSign::plusOrMinus};
constexpr IntegerSyntax kDecimalField{.radix = 10, .sign = IntegerSign::plusOrMinus};

// Blanks without line breaks. In the two-byte report-ID field only the ASCII
// ones can surround a digit: every other space separator takes two or more
// bytes in UTF-8.
std::string_view trimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::uint16_t hexField(std::span<const std::uint8_t> parameters, TextField field) {
  auto value = parseInteger<std::uint16_t>(fieldText(parameters, field), kHexField);
  if (!value) throw OrvaneError::firmwareFormat(kUnparsableParameters);
  return *value;
}

std::string sizeText(std::uint64_t length) { return "固件大小异常 " + std::to_string(length); }

}  // namespace

UpdaterImage UpdaterImage::fromUpdater(std::span<const std::uint8_t> updater) {
  auto resources = DotNetResources::resources(updater);
  auto parameters = resources.find("param_128K");
  auto code = resources.find("code_2M");
  if (parameters == resources.end() || code == resources.end())
    throw OrvaneError::firmwareFormat(
        "不是 Telink USB_OTA 升级程序（缺少 code_2M / param_128K 资源）");
  return fromResources(parameters->second, code->second);
}

UpdaterImage UpdaterImage::fromResources(std::span<const std::uint8_t> parameters,
                                         std::span<const std::uint8_t> code) {
  if (parameters.size() < kParametersSize || code.size() < kCodeHeaderSize + 1)
    throw OrvaneError::firmwareFormat("参数或固件资源过小");

  UpdaterImage image;
  image.vendorID = hexField(parameters, kVendorField);
  image.productID = hexField(parameters, kProductField);
  auto reportID =
      parseInteger<std::uint8_t>(trimBlanks(fieldText(parameters, kReportField)), kDecimalField);
  if (!reportID) throw OrvaneError::firmwareFormat(kUnparsableParameters);
  image.reportID = *reportID;
  image.usagePage = hexField(parameters, kUsagePageField);

  auto lengthBytes = code.subspan(kImageLengthOffset, 4);
  std::uint32_t length = static_cast<std::uint32_t>(lengthBytes[0]) << 24 |
                         static_cast<std::uint32_t>(lengthBytes[1]) << 16 |
                         static_cast<std::uint32_t>(lengthBytes[2]) << 8 | lengthBytes[3];
  if (length < kLeastImageLength || length >= kImageLengthLimit ||
      code.size() - kCodeHeaderSize < length)
    throw OrvaneError::firmwareFormat(sizeText(length));

  auto firmware = code.subspan(kCodeHeaderSize, length);
  image.firmware.assign(firmware.begin(), firmware.end());
  image.embeddedCRC = littleEndian32(firmware.last(4));
  return image;
}

std::uint32_t UpdaterImage::headerLength() const noexcept {
  if (firmware.size() < kTelinkHeaderLengthOffset + 4) return 0;
  return littleEndian32(std::span(firmware).subspan(kTelinkHeaderLengthOffset, 4));
}

std::uint32_t UpdaterImage::computedCRC() const noexcept {
  std::span<const std::uint8_t> image(firmware);
  return Checksums::crc32(image.first(image.size() < 4 ? 0 : image.size() - 4));
}

void UpdaterImage::validateTelink() const {
  // A memberwise image may be too short to hold the header field and the CRC;
  // extraction never makes one.
  if (firmware.size() < kTelinkHeaderLengthOffset + 4)
    throw OrvaneError::firmwareFormat(sizeText(firmware.size()));
  if (embeddedCRC == 0 || embeddedCRC == 0xFFFFFFFFu)
    throw OrvaneError::checksumMismatch("固件 CRC 为 0 或 0xFFFFFFFF");
  std::uint32_t computed = computedCRC();
  if (computed != embeddedCRC) {
    char text[80];
    std::snprintf(text, sizeof text, "固件 CRC 0x%08X ≠ 计算值 0x%08X", embeddedCRC, computed);
    throw OrvaneError::checksumMismatch(text);
  }
  if (headerLength() != firmware.size())
    throw OrvaneError::firmwareFormat("Telink 头部长度 " + std::to_string(headerLength()) +
                                      " ≠ 镜像长度 " + std::to_string(firmware.size()));
  if (firmware.size() >= kPacketIndexLimit)
    throw OrvaneError::firmwareFormat("固件超出 16 位包序号范围");
}

}  // namespace orvane
