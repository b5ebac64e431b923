/*
 * Writes an uncompressed zip archive: for each entry, a local header and then its data in 64 KiB
 * slices, then the central directory built up alongside, then the end record. Before any byte of
 * an entry is written, the projected archive size is checked against the limit, which is capped at
 * what 32-bit fields can hold. The CRC and the writes check for cancellation once per slice. The
 * output file must not already exist.
 */
#include "OrvaneAdapters/Diagnostics/StoredZipWriter.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

// Slice size for both CRC and writes: cancellation is seen within 64 KiB of work, and a slice
// length always fits zlib's uInt.
constexpr std::size_t kSlice = 65'536;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
// The end record stores the entry count in 16 bits.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
// Name lengths are 16-bit fields in both headers.
constexpr std::uint64_t kMaxNameBytes = 0xFFFF;
// Every size and offset of the archive is a 32-bit field: an archive no
// longer than this keeps them all in range.
constexpr std::uint64_t kMaxArchiveBytes = 0xFFFF'FFFF;

void checkCancelled(const StoredZipWriter::IsCancelled& isCancelled) {
  if (isCancelled && isCancelled()) throw CancellationError{};
}

// Zip fields are little-endian: the low byte goes first.
void put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void writeOut(const FileDescriptor& file, std::string_view bytes) {
  if (const int error = writeAll(file.get(), bytes); error != 0) {
    throw std::system_error(error, std::generic_category(), "write diagnostic archive");
  }
}

}  // namespace

std::uint32_t StoredZipWriter::crc32(std::string_view data, const IsCancelled& isCancelled) {
  // zlib returns the CRC's initial value when given a null buffer.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  for (std::size_t index = 0; index < data.size(); index += kSlice) {
    checkCancelled(isCancelled);
    std::size_t length = std::min(kSlice, data.size() - index);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data() + index),
                  static_cast<uInt>(length));
  }
  return static_cast<std::uint32_t>(crc);
}

std::int64_t StoredZipWriter::write(std::span<const Entry> entries, const std::filesystem::path& to,
                                    std::int64_t maximumBytes, const IsCancelled& isCancelled) {
  // A failure to close changes nothing that was written; it is ignored.
  const FileDescriptor file(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) throw DiagnosticExportError::storage();

  // The limit as the format can hold it; a negative limit admits nothing.
  const std::uint64_t limit =
      maximumBytes < 0 ? 0 : std::min(static_cast<std::uint64_t>(maximumBytes), kMaxArchiveBytes);
  if (entries.size() > kMaxEntries) throw DiagnosticExportError::tooLarge();

  std::string central;
  std::uint64_t offset = 0;
  for (const Entry& entry : entries) {
    checkCancelled(isCancelled);
    // Names holding '/' are refused, so every entry sits at the archive root. The data-size test
    // also keeps the size within 32 bits, since limit never exceeds 0xFFFF'FFFF.
    if (entry.name.find('/') != std::string::npos || entry.data.size() >= limit ||
        entry.name.size() > kMaxNameBytes) {
      throw DiagnosticExportError::tooLarge();
    }
    // These narrowing casts cannot lose bits after the checks above.
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    const auto nameLength = static_cast<std::uint16_t>(entry.name.size());
    const std::uint32_t crc = crc32(entry.data, isCancelled);

    std::string local;
    local.reserve(kLocalHeaderSize + entry.name.size());
    put32(local, 0x04034B50);
    put16(local, kVersion);
    put16(local, 0);  // flags
    put16(local, 0);  // stored
    put16(local, 0);  // time
    put16(local, kDosDate);
    put32(local, crc);
    put32(local, size);
    put32(local, size);
    put16(local, nameLength);
    put16(local, 0);  // extra field
    local += entry.name;

    // The sum stays far inside 64 bits: every term is below 2^33.
    const std::uint64_t recordSize = kCentralHeaderSize + entry.name.size();
    // Counts everything written so far, this entry, the directory including this entry's record,
    // and the end record. Example: with limit 1000, a one-byte name and 900 bytes of data, the sum
    // is 31 + 900 + 0 + 47 + 22 = 1000, which passes.
    if (offset + local.size() + entry.data.size() + central.size() + recordSize + kEndRecordSize >
        limit) {
      throw DiagnosticExportError::tooLarge();
    }
    put32(central, 0x02014B50);
    // The first field is the version that made the archive, and the second the version needed to
    // extract it.
    put16(central, kVersion);  // made by: MS-DOS attributes
    put16(central, kVersion);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, kDosDate);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, nameLength);
    put16(central, 0);  // extra field
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    // Points at this entry's local header, which starts at the running offset.
    put32(central, static_cast<std::uint32_t>(offset));
    central += entry.name;

    writeOut(file, local);
    std::string_view data = entry.data;
    for (std::size_t index = 0; index < data.size(); index += kSlice) {
      checkCancelled(isCancelled);
      writeOut(file, data.substr(index, kSlice));
    }
    // offset ends as the start of the central directory, which the end record states.
    offset += local.size() + data.size();
  }

  const std::uint64_t total = offset + central.size() + kEndRecordSize;
  // Example: with no entries, total is 22, so a negative maximumBytes (limit 0) still refuses even
  // an empty archive.
  if (total > limit) throw DiagnosticExportError::tooLarge();
  std::string end;
  put32(end, 0x06054B50);
  // This disk's number and the directory's start disk: a single-disk archive.
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(entries.size()));
  put16(end, static_cast<std::uint16_t>(entries.size()));
  put32(end, static_cast<std::uint32_t>(central.size()));
  put32(end, static_cast<std::uint32_t>(offset));
  // The archive comment is empty.
  put16(end, 0);
  writeOut(file, central);
  writeOut(file, end);
  // The returned size equals the bytes actually written.
  return static_cast<std::int64_t>(total);
}

}  // namespace orvane
