/*
 * load reads the activity file without any lock and turns every read or decoding failure into the
 * empty activity. record locks the file itself with ReplaceableFileLock, reads through the locked
 * descriptor, adds the call and replaces the file atomically. Because the lock is kept until after
 * the rename, a concurrent recorder re-locks the new file and counts on top of this call.
 */
#include "OrvaneAdapters/System/FileAutomationActivityStore.hpp"

#include <cerrno>
#include <system_error>

#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

namespace {

// Empty content and JSON decoding errors both give the empty activity; no other exception is
// caught here.
AutomationActivity decode(const std::string& data) {
  if (data.empty()) return {};
  try {
    return AutomationActivity::fromFileData(data);
  } catch (const JsonDecodingError&) {
    return {};
  }
}

}  // namespace

FileAutomationActivityStore::FileAutomationActivityStore(std::filesystem::path file,
                                                         Options options)
    : file_(std::move(file)), options_(std::move(options)) {}

AutomationActivity FileAutomationActivityStore::load() {
  try {
    return decode(readRegularFile(file_, kFileLimit));
  } catch (const std::system_error&) {
    return {};
  }
}

AutomationActivity FileAutomationActivityStore::record(const AutomationCall& call) {
  const std::string path = file_.string();
  std::optional<ReplaceableFileLock> lock;
  try {
    try {
      lock = ReplaceableFileLock::acquire(file_, kPrivateFileMode, options_.lockWait);
    } catch (const std::system_error& error) {
      // Only ENOENT, a missing data directory, leads to creating the directories and one more
      // acquire. A second failure, or any other error, reaches the outer catch as "cannot open".
      if (error.code() != std::errc::no_such_file_or_directory) throw;
      try {
        createDirectories(file_.parent_path(), kPrivateDirectoryMode);
      } catch (const std::system_error& directoryError) {
        throwStorageError(directoryError.code().value());
      }
      lock = ReplaceableFileLock::acquire(file_, kPrivateFileMode, options_.lockWait);
    }
  } catch (const std::system_error& error) {
    throw OrvaneError::storage("无法打开 " + path + "：" + fileErrorText(error.code().value()));
  }
  if (!lock) throw OrvaneError::storage("无法锁定 " + path);

  AutomationCall stored = call;
  stored.date = std::chrono::floor<std::chrono::seconds>(call.date);
  AutomationActivity current;
  try {
    // Reads from the locked descriptor at offset 0, so the content comes from the very inode the
    // lock covers.
    current = decode(readRegularFile(lock->descriptor(), kFileLimit));
  } catch (const std::system_error&) {
    // Unreadable, or too large to be ours: counted from nothing.
  }
  const AutomationActivity next = current.recording(stored);
  try {
    AtomicWriteOptions options;
    options.newFileMode = kPrivateFileMode;
    options.beforeReplace = options_.beforeReplace;
    // Replaces by path while the lock is still held; the lock is released when `lock` leaves scope
    // after the rename, and a waiter then finds a new inode and locks that.
    writeFileAtomically(file_, next.fileData(), options);
  } catch (const std::system_error& error) {
    throw OrvaneError::storage("无法写入 " + path + "：" + fileErrorText(error.code().value()));
  }
  return next;
}

}  // namespace orvane
