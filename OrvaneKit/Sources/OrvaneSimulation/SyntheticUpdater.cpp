/*
 * Builds updater packages byte by byte. package writes the parameter text, wraps a telinkImage in
 * a length header and padding, and places both as named resources in resourcesStream. That stream
 * appends little-endian 32-bit fields, pads its header to eight bytes, then writes the names
 * section and the data section with offsets patched in.
 */
#include "OrvaneSimulation/SyntheticUpdater.hpp"

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "OrvaneCore/Firmware/Checksums.hpp"
#include "OrvaneCore/Firmware/MD5HexString.hpp"

namespace orvane::SyntheticUpdater {

namespace {

constexpr std::string_view kReaderType = "System.Resources.ResourceReader";
constexpr std::uint8_t kByteArrayType = 0x20;

// Little-endian: 0x01020304 becomes 04 03 02 01.
void appendU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Takes size_t so that sizes above INT32_MAX are rejected instead of wrapping.
void appendI32(Bytes& out, std::size_t value) {
  if (value > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::invalid_argument("value does not fit a signed 32-bit field");
  }
  appendU32(out, static_cast<std::uint32_t>(value));
}

void putU32(Bytes& out, std::size_t offset, std::uint32_t value) {
  // Overwrites four existing bytes; the caller keeps offset + 4 within the buffer.
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// UTF-16 little-endian code units of a resource name. The names written here
// are ASCII, where each character is one code unit.
Bytes utf16LE(std::string_view name) {
  Bytes out;
  out.reserve(name.size() * 2);
  for (char c : name) {
    const auto unit = static_cast<std::uint8_t>(c);
    // Every char at or above 0x80 is rejected, so each remaining one is one UTF-16 unit of two
    // bytes.
    if (unit >= 0x80) throw std::invalid_argument("resource names must be ASCII");
    out.push_back(unit);
    out.push_back(0);
  }
  return out;
}

void writeText(Bytes& out, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    out[offset + i] = static_cast<std::uint8_t>(text[i]);
}

}  // namespace

Bytes sevenBitEncoded(std::uint32_t value) {
  Bytes out;
  // Seven low bits per byte, with the high bit set while more bytes follow: 300 becomes AC 02.
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

Bytes telinkImage(std::uint16_t version, std::size_t size) {
  // Anything under 40 bytes could not hold the header fields written below.
  if (size < 40 || size > 0xFFFFFFFFu) {
    throw std::invalid_argument("synthetic image size must lie between 40 and 0xFFFFFFFF");
  }
  Bytes image(size);
  for (std::size_t i = 0; i < size; ++i) {
    // For example, version 0x0117 (279) at i = 1 gives (279 + 131) % 256 = 154.
    image[i] = static_cast<std::uint8_t>((version + 131 * (i % 256)) % 256);
  }
  putU32(image, 24, static_cast<std::uint32_t>(size));
  writeText(image, 32, "KNLT");
  image[versionOffset] = static_cast<std::uint8_t>(version);
  image[versionOffset + 1] = static_cast<std::uint8_t>(version >> 8);
  // The CRC covers the header fields, so they must be written before it is computed.
  const auto crc = Checksums::crc32(std::span(image).first(size - 4));
  putU32(image, size - 4, crc);
  return image;
}

std::string md5(std::span<const std::uint8_t> bytes) { return md5HexString(bytes); }

Bytes resourcesStream(const std::vector<Resource>& resources) {
  Bytes out;
  appendU32(out, 0xBEEFCACE);
  appendI32(out, 1);
  appendI32(out, kReaderType.size());
  out.insert(out.end(), kReaderType.begin(), kReaderType.end());
  appendI32(out, 2);
  appendI32(out, resources.size());
  appendI32(out, 0);
  while (out.size() % 8 != 0) out.push_back('P');
  // One zero name hash per resource.
  for (std::size_t i = 0; i < resources.size(); ++i) appendI32(out, 0);

  Bytes names;
  Bytes data;
  std::vector<std::size_t> positions;
  for (const auto& [name, bytes] : resources) {
    // Each position is an offset into the names section, not into the stream.
    positions.push_back(names.size());
    const Bytes utf16 = utf16LE(name);
    if (utf16.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::invalid_argument("resource name too long");
    }
    const Bytes length = sevenBitEncoded(static_cast<std::uint32_t>(utf16.size()));
    names.insert(names.end(), length.begin(), length.end());
    names.insert(names.end(), utf16.begin(), utf16.end());
    // Each name entry ends with the offset of its value inside the data section.
    appendI32(names, data.size());
    data.push_back(kByteArrayType);
    appendI32(data, bytes.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  for (std::size_t position : positions) appendI32(out, position);
  // The data section's offset within the stream: for the two resources of package, that is 56 + 8
  // of hashes + 8 of positions + 4 for this field + 44 of names = 120.
  appendI32(out, out.size() + 4 + names.size());
  out.insert(out.end(), names.begin(), names.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes package(const KeyboardModel& model, std::uint16_t version) {
  const auto ota = model.ota.value_or(KeyboardModel::OTAInterface::standard());
  // The report ID is written as two decimal digits, so anything above 99 would overflow the field.
  if (ota.reportID > 99) throw std::invalid_argument("report ID does not fit two decimal digits");

  Bytes parameters(128, 0xFF);
  char text[16];
  // Ten characters, for example vendor 0x0001, product 0x0079 and report 6 give "0001007906"; only
  // these ten are copied, without the terminating NUL.
  std::snprintf(text, sizeof text, "%04X%04X%02d", static_cast<unsigned>(model.vendorID),
                static_cast<unsigned>(model.productID), static_cast<int>(ota.reportID));
  writeText(parameters, 64, std::string_view(text, 10));
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(ota.usagePage));
  writeText(parameters, 80, std::string_view(text, 4));

  const Bytes image = telinkImage(version, imageSize);
  Bytes code(256, 0x00);
  const auto length = static_cast<std::uint32_t>(image.size());
  // The image length is stored big-endian at 48: 6000 becomes 00 00 17 70.
  for (int i = 0; i < 4; ++i) code[48 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  code.insert(code.end(), image.begin(), image.end());
  code.insert(code.end(), 16, 0xFF);

  const Bytes stream =
      resourcesStream({{"param_128K", std::move(parameters)}, {"code_2M", std::move(code)}});
  // Starts with "MZ", zero-filled to 128 bytes, then the stream.
  Bytes out{'M', 'Z'};
  out.resize(128, 0x00);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace orvane::SyntheticUpdater
