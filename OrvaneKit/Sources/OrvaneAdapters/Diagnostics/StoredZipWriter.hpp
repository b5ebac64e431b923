#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// Writes named byte buffers as one ZIP archive in its simplest form: every
// entry stored without compression, no data descriptors, extra fields,
// comments or ZIP64 records, and one fixed time stamp (1980-01-01 00:00), so
// that the same entries always give the same bytes. The container of the
// diagnostic export.
class StoredZipWriter {
 public:
  struct Entry {
    std::string name;  // written as its UTF-8 bytes; never contains "/"
    std::string data;  // the entry's bytes, unchanged
  };

  // Asked before every entry and every 65,536 bytes of hashing and writing;
  // true makes the write stop with CancellationError.
  using IsCancelled = std::function<bool()>;

  // Creates `to` (O_EXCL|O_NOFOLLOW, mode 0600) and writes the entries in
  // order. Returns the archive's length, which never exceeds `maximumBytes`;
  // every entry's data must also be strictly shorter than it.
  //
  // Throws DiagnosticExportError::storage when the file cannot be created
  // (also when something already exists at `to`); ::tooLarge for an entry
  // that is not shorter than the limit, an archive that would exceed it, a
  // name containing "/", and whatever the 16- and 32-bit fields of the format
  // cannot hold (more than 65,535 entries, a name longer than 65,535 bytes,
  // sizes or offsets of 4 GiB and more); CancellationError; std::system_error
  // when a write fails. On failure the file is left as far as it was written.
  static std::int64_t write(std::span<const Entry> entries, const std::filesystem::path& to,
                            std::int64_t maximumBytes, const IsCancelled& isCancelled = {});

  // The CRC-32 of the ZIP format (zlib's), checking `isCancelled` before each
  // 65,536-byte block. The CRC of no data is 0.
  static std::uint32_t crc32(std::string_view data, const IsCancelled& isCancelled = {});
};

}  // namespace orvane
