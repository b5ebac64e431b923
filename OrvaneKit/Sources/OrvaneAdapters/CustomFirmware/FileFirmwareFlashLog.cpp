/*
 * Keeps the flash history as one JSON array in one file, read whole and rewritten whole. Both
 * public calls take mutex_ and then go through readHistory, which does not lock and relies on its
 * callers holding it. append merges the new record into what readHistory returns, sorts, trims to
 * limit_ and writes the array atomically in place of the file.
 */
#include "OrvaneAdapters/CustomFirmware/FileFirmwareFlashLog.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"
#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticOrigin.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

namespace {

// Stable, so records of one date keep their relative order; append relies on this to keep the new
// record ahead of stored ones of its date.
void sortNewestFirst(std::vector<FirmwareFlashRecord>& records) {
  std::stable_sort(
      records.begin(), records.end(),
      [](const FirmwareFlashRecord& a, const FirmwareFlashRecord& b) { return a.date > b.date; });
}

}  // namespace

// A limit of -5 acts as 0, so each append then writes an empty array. Only temporaries whose
// target is this file's name are removed.
FileFirmwareFlashLog::FileFirmwareFlashLog(std::filesystem::path file, std::int64_t limit,
                                           Diagnostics diagnostics)
    : file_(std::move(file)),
      limit_(std::max<std::int64_t>(limit, 0)),
      diagnostics_(std::move(diagnostics)) {
  removeAbandonedTemporaries(
      file_.parent_path(),
      [name = file_.filename().string()](std::string_view target) { return target == name; });
}

std::vector<FirmwareFlashRecord> FileFirmwareFlashLog::readHistory() const {
  std::string content;
  try {
    content = readRegularFile(file_, customfirmware::kFlashHistoryFileLimit);
  } catch (const std::system_error& error) {
    const int code = error.code().value();
    // Missing: no history yet. Too large: no history of ours, replaced by
    // the next append like any other file that does not decode.
    if (code == ENOENT || code == EFBIG) return {};
    // Any other errno, such as EACCES, becomes a storage error instead of an empty history.
    throwStorageError(code);
  }
  std::vector<FirmwareFlashRecord> records;
  try {
    records = json::as<std::vector<FirmwareFlashRecord>>(parseJson(content));
  } catch (const JsonDecodingError&) {
    return {};
  }
  // Sorted on every read, since the file may hold its records in any order.
  sortNewestFirst(records);
  return records;
}

std::vector<FirmwareFlashRecord> FileFirmwareFlashLog::records() {
  std::lock_guard lock(mutex_);
  return diagnostics_.trace(DiagnosticOperation::customFirmwareIO,
                            currentDiagnosticOriginOrBackground(), [&] { return readHistory(); });
}

void FileFirmwareFlashLog::append(const FirmwareFlashRecord& record) {
  std::lock_guard lock(mutex_);
  diagnostics_.trace(DiagnosticOperation::customFirmwareIO, currentDiagnosticOriginOrBackground(),
                     [&] {
                       // The new record goes first, so after the stable sort it precedes every
                       // stored record of the same date.
                       std::vector<FirmwareFlashRecord> records{record};
                       // A read failure other than a missing, oversized or undecodable file throws
                       // here, before anything is written.
                       auto history = readHistory();
                       records.insert(records.end(), std::make_move_iterator(history.begin()),
                                      std::make_move_iterator(history.end()));
                       sortNewestFirst(records);
                       // Newest first, so trimming drops the oldest: 200 stored plus one new makes
                       // 201, and the last one goes.
                       if (static_cast<std::int64_t>(records.size()) > limit_) {
                         records.resize(static_cast<std::size_t>(limit_));
                       }
                       const std::string document =
                           writeJson(Json(records), JsonStyle::pretty, JsonSlashes::escaped);
                       try {
                         createDirectories(file_.parent_path(), kPrivateDirectoryMode);
                         AtomicWriteOptions options;
                         options.newFileMode = kPrivateFileMode;
                         writeFileAtomically(file_, document, options);
                       } catch (const std::system_error& error) {
                         throwStorageError(error.code().value());
                       }
                     });
}

}  // namespace orvane
