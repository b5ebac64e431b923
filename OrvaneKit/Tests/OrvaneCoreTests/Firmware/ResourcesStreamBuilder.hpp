/*
 * Lays out a .NET resources stream in this order: magic, header version, header length, reader
 * name, version, resource count, type count, type names, padding to 8 bytes, the name hash array,
 * name positions, data section offset, name section, data section. Every count, length and offset
 * is computed from the resources unless a test overrides it through the optional fields, which
 * lets one field at a time be corrupted. build() writes the data section first, because the name
 * entries need its offsets.
 */
#pragma once

// Builds small synthetic .NET resources streams (magic 0xBEEFCACE) for the
// firmware tests, with hooks to corrupt each field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/AsciiBytes.hpp"

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;

// Each UTF-16 code unit is written low byte first, so u"A" becomes 0x41 0x00. Surrogate pairs pass
// through as two units.
inline Bytes utf16LE(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return out;
}

// Seven bits per byte, lowest first, with the high bit set while more bytes follow. For example,
// 300 becomes 0xAC 0x02. Zero still writes the single byte 0x00 because of the do-while.
inline Bytes sevenBit(std::uint64_t value) {
  Bytes out;
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    out.push_back(value ? byte | 0x80 : byte);
  } while (value);
  return out;
}

// The value is cut to 32 bits and written little-endian, so -1 becomes FF FF FF FF. Tests use this
// to write lengths and offsets that no valid stream has.
inline void appendInt32(Bytes& out, std::int64_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

inline void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

struct TestResource {
  Bytes name;               // raw name bytes (UTF-16LE for a sound name)
  Bytes typeCode;           // raw 7-bit encoded type code
  Bytes content;            // for type 32: the byte array; otherwise raw data bytes
  bool isByteArray = true;  // writes an int32 length before the content
  std::optional<std::int64_t> namePosition;  // overrides the computed one
  std::optional<std::int64_t> dataOffset;    // overrides the computed one
  std::optional<std::int64_t> length;        // overrides the content's length
  std::optional<std::uint64_t> nameLength;   // overrides the name's byte length

  // Takes the name, type code and content bytes as given, so tests can write malformed entries.
  static TestResource raw(Bytes name, Bytes typeCode, Bytes content, bool isByteArray = true) {
    TestResource resource;
    resource.name = std::move(name);
    resource.typeCode = std::move(typeCode);
    resource.content = std::move(content);
    resource.isByteArray = isByteArray;
    return resource;
  }
  // Type code 32 is the byte-array code. The content is written after an int32 length.
  static TestResource bytes(std::u16string_view name, Bytes content) {
    return raw(utf16LE(name), sevenBit(32), std::move(content));
  }
  // A string resource carries type code 1 and a 7-bit byte length (two bytes per unit), then
  // UTF-16LE text, with no int32 length before it.
  static TestResource string(std::u16string_view name, std::u16string_view value) {
    Bytes data = sevenBit(value.size() * 2);
    append(data, utf16LE(value));
    return raw(utf16LE(name), sevenBit(1), data, false);
  }
};

struct ResourcesStreamBuilder {
  std::int64_t headerVersion = 1;
  Bytes header = asciiBytes("System.Resources.ResourceReader");
  std::optional<std::int64_t> headerLength;
  std::int64_t version = 2;
  std::optional<std::int64_t> resourceCount;
  std::optional<std::int64_t> typeCount;
  // Each type entry takes two raw parts, a 7-bit length and the name bytes. That is why the type
  // count divides by two.
  std::vector<Bytes> typeNames = {sevenBit(13), asciiBytes("System.Byte[]")};  // raw entries
  std::vector<TestResource> resources;
  std::optional<std::int64_t> dataSectionOffset;

  // Returns the builder so that add calls can be chained.
  ResourcesStreamBuilder& add(TestResource resource) {
    resources.push_back(std::move(resource));
    return *this;
  }

  Bytes build() const {
    // The data section first: the name entries point into it.
    Bytes data;
    std::vector<std::int64_t> dataOffsets;
    for (const auto& r : resources) {
      // Offsets are relative to the start of the data section, not to the stream.
      dataOffsets.push_back(static_cast<std::int64_t>(data.size()));
      append(data, r.typeCode);
      if (r.isByteArray) appendInt32(data, r.length.value_or(r.content.size()));
      append(data, r.content);
    }
    Bytes names;
    std::vector<std::int64_t> namePositions;
    for (std::size_t i = 0; i < resources.size(); ++i) {
      const auto& r = resources[i];
      // Name positions are relative to the start of the name section.
      namePositions.push_back(static_cast<std::int64_t>(names.size()));
      append(names, sevenBit(r.nameLength.value_or(r.name.size())));
      append(names, r.name);
      appendInt32(names, r.dataOffset.value_or(dataOffsets[i]));
    }

    // The magic number, little-endian.
    Bytes out = {0xCE, 0xCA, 0xEF, 0xBE};
    appendInt32(out, headerVersion);
    appendInt32(out, headerLength.value_or(header.size()));
    append(out, header);
    appendInt32(out, version);
    appendInt32(out, resourceCount.value_or(resources.size()));
    // Two raw parts per entry. A leftover odd part is written but not counted.
    std::size_t typeEntries = typeNames.size() / 2;
    appendInt32(out, typeCount.value_or(typeEntries));
    for (const auto& part : typeNames) append(out, part);
    while (out.size() % 8 != 0) out.push_back('P');
    // The name hash array: one int32 per resource, each value distinct.
    for (std::size_t i = 0; i < resources.size(); ++i) appendInt32(out, 0x12345678 + i);
    for (std::size_t i = 0; i < resources.size(); ++i)
      appendInt32(out, resources[i].namePosition.value_or(namePositions[i]));
    // The +4 skips the data section offset field written next. By default that offset points just
    // past the name section, measured from the start of the stream.
    std::int64_t nameStart = static_cast<std::int64_t>(out.size()) + 4;
    appendInt32(out,
                dataSectionOffset.value_or(nameStart + static_cast<std::int64_t>(names.size())));
    append(out, names);
    append(out, data);
    return out;
  }
};

}  // namespace orvane::testing
