/*
 * Scans a buffer for .NET resources stream headers and reads each one found. resources() finds
 * every magic. readStream() walks the header, type table, padding, name hashes and name positions,
 * then follows each name to its data and keeps only byte arrays. Every read goes through Cursor,
 * which turns an out-of-bounds access into ParseError; resources() catches that per stream, so a
 * damaged stream loses only its own entries. Offsets are relative to the magic, the name section
 * or the data section, never to the buffer start.
 */
#include "OrvaneCore/Firmware/DotNetResources.hpp"
#include "OrvaneCore/Support/LittleEndian.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace orvane {

namespace {

using DotNetResources::ParseError;

constexpr std::array<std::uint8_t, 4> kMagic{0xCE, 0xCA, 0xEF, 0xBE};
constexpr std::uint32_t kMaxResources = 100000;
constexpr std::uint32_t kMaxTypes = 10000;
constexpr std::int64_t kByteArrayType = 32;

[[noreturn]] void fail(const char* text) { throw ParseError(text); }
[[noreturn]] void failEnd() { fail("unexpected end of resources"); }

// A position in the whole buffer. Every read checks against the buffer's
// length: the format stores no end of its stream.
class Cursor {
 public:
  Cursor(std::span<const std::uint8_t> buffer, std::size_t position)
      : buffer_(buffer), position_(position) {}

  std::size_t position() const { return position_; }
  void moveTo(std::size_t position) { position_ = position; }

  // Moves without reading; what is skipped is checked by the next read.
  void advance(std::size_t count) {
    if (__builtin_add_overflow(position_, count, &position_)) failEnd();
  }

  std::int32_t int32() {
    auto bytes = take(4);
    return static_cast<std::int32_t>(littleEndian32(bytes));
  }

  std::span<const std::uint8_t> bytes(std::int64_t count) {
    if (count < 0) failEnd();
    return take(static_cast<std::uint64_t>(count));
  }

  // At most five groups of seven bits, least significant first. The result
  // keeps all 35 bits (no wrap to 32), so an over-long value can never pose
  // as a small one.
  std::int64_t sevenBitInt() {
    std::int64_t value = 0;
    for (int group = 0; group < 5; ++group) {
      std::uint8_t byte = take(1)[0];
      // Example: bytes 0x96 0x01 give 0x16 | (1 << 7) = 150; a fifth byte that still has its high
      // bit set fails.
      value |= static_cast<std::int64_t>(byte & 0x7F) << (7 * group);
      if ((byte & 0x80) == 0) return value;
    }
    fail("bad 7-bit encoded int");
  }

 private:
  std::span<const std::uint8_t> take(std::uint64_t count) {
    // Checks the position first so the subtraction cannot wrap, then the remaining length, so a
    // huge count fails without overflow.
    if (position_ > buffer_.size() || count > buffer_.size() - position_) failEnd();
    auto result = buffer_.subspan(position_, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return result;
  }

  std::span<const std::uint8_t> buffer_;
  std::size_t position_;
};

void appendUtf8(std::string& out, std::uint32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

// UTF-16 little-endian to UTF-8; none for an odd byte count or an unpaired
// surrogate.
std::optional<std::string> decodeUtf16LE(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t unit = bytes[i] | static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      std::uint32_t low = bytes[i + 2] | static_cast<std::uint32_t>(bytes[i + 3]) << 8;
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Example: units 0xD83D 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
      // appendUtf8 writes as four bytes.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    appendUtf8(out, unit);
  }
  return out;
}

}  // namespace

DotNetResources::Resources DotNetResources::readStream(std::span<const std::uint8_t> buffer,
                                                       std::size_t start) {
  const std::size_t length = buffer.size();
  if (start > length) failEnd();
  Cursor cursor(buffer, start);
  cursor.advance(4);  // the magic
  cursor.int32();     // header version: not needed
  // Skips as many header bytes as the int32 before them says; a negative count fails in bytes().
  cursor.bytes(cursor.int32());

  std::int32_t version = cursor.int32();
  if (version != 2) throw ParseError("unsupported .resources version " + std::to_string(version));

  // A negative int32 becomes a huge unsigned value, so -1 turns into 4294967295 and fails the
  // plausibility check below.
  std::uint32_t resourceCount = static_cast<std::uint32_t>(cursor.int32());
  std::uint32_t typeCount = static_cast<std::uint32_t>(cursor.int32());
  if (resourceCount >= kMaxResources || typeCount >= kMaxTypes) fail("implausible resource counts");

  // Each type name is a 7-bit length followed by that many bytes. The names are skipped because
  // later only the type code is compared with 32.
  for (std::uint32_t i = 0; i < typeCount; ++i) cursor.bytes(cursor.sevenBitInt());

  // The padding is measured from the magic, not from the buffer's start.
  std::size_t misalignment = (cursor.position() - start) % 8;
  // Example: 29 bytes after the magic give misalignment 5, so 3 bytes are skipped to reach offset
  // 32.
  if (misalignment != 0) cursor.advance(8 - misalignment);
  cursor.advance(std::size_t{4} * resourceCount);  // name hashes

  std::vector<std::int32_t> namePositions;
  for (std::uint32_t i = 0; i < resourceCount; ++i) namePositions.push_back(cursor.int32());
  std::int32_t dataSectionOffset = cursor.int32();
  const std::size_t nameStart = cursor.position();  // <= length after the read above

  // The data section must start no earlier than the name section and no later than the buffer's
  // end. After this check, dataStart - nameStart and length - dataStart cannot go negative, which
  // the loop below relies on.
  if (dataSectionOffset < 0 || static_cast<std::size_t>(dataSectionOffset) < nameStart - start ||
      static_cast<std::size_t>(dataSectionOffset) > length - start)
    fail("invalid data section offset");
  const std::size_t dataStart = start + static_cast<std::size_t>(dataSectionOffset);

  Resources result;
  for (std::int32_t namePosition : namePositions) {
    if (namePosition < 0 || static_cast<std::size_t>(namePosition) >= dataStart - nameStart)
      fail("invalid name offset");
    cursor.moveTo(nameStart + static_cast<std::size_t>(namePosition));
    auto name = decodeUtf16LE(cursor.bytes(cursor.sevenBitInt()));
    // A name that is not valid UTF-16 drops only this resource, not the whole stream.
    if (!name) continue;

    std::int32_t dataOffset = cursor.int32();
    // The name and its data offset must have ended before the data section, and the offset must
    // land inside the buffer, past dataStart.
    if (cursor.position() > dataStart || dataOffset < 0 ||
        static_cast<std::size_t>(dataOffset) >= length - dataStart)
      fail("invalid resource data offset");
    cursor.moveTo(dataStart + static_cast<std::size_t>(dataOffset));
    // Any other type code skips the resource without reading its value.
    if (cursor.sevenBitInt() != kByteArrayType) continue;

    auto content = cursor.bytes(cursor.int32());
    // Within one stream, a later entry with the same name replaces an earlier one, unlike across
    // streams.
    result.insert_or_assign(std::move(*name),
                            std::vector<std::uint8_t>(content.begin(), content.end()));
  }
  return result;
}

DotNetResources::Resources DotNetResources::resources(std::span<const std::uint8_t> buffer) {
  Resources result;
  auto from = buffer.begin();
  while (true) {
    auto found = std::search(from, buffer.end(), kMagic.begin(), kMagic.end());
    if (found == buffer.end()) return result;
    std::size_t start = static_cast<std::size_t>(found - buffer.begin());
    try {
      // The first stream that defines a name wins.
      for (auto& [name, bytes] : readStream(buffer, start))
        result.try_emplace(name, std::move(bytes));
    } catch (const ParseError&) {
      // An unreadable stream contributes nothing; later ones may still be sound.
    }
    // The search resumes just past this magic, not past the stream, so a magic inside an earlier
    // stream's data is tried too; try_emplace keeps the earlier definition of any shared name.
    from = found + 4;
  }
}

}  // namespace orvane
