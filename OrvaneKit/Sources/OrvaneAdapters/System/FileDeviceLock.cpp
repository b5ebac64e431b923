#include "OrvaneAdapters/System/FileDeviceLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "OrvaneAdapters/Support/StorageFiles.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvanePosix/FileDescriptor.hpp"
#include "OrvanePosix/Files.hpp"
#include "OrvanePosix/WriteAll.hpp"

namespace orvane {

namespace {

// A marker file is a handful of bytes; anything much longer is not one.
constexpr std::size_t kMarkerReadLimit = 4096;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the holder of the file at `path` has marked a firmware update. A
// file that cannot be read is not marked.
bool isMarkedForFirmwareUpdate(const std::filesystem::path& path) {
  try {
    return trimmed(readRegularFile(path, kMarkerReadLimit)) ==
           FileDeviceLock::kFirmwareUpdateMarker;
  } catch (const std::system_error&) {
    return false;
  }
}

// Errors are ignored: the lease is granted or released all the same.
void writeMarker(const FileDescriptor& descriptor, std::string_view text) {
  if (::ftruncate(descriptor.get(), 0) != 0) return;
  writeAll(descriptor.get(), text, {.offset = 0});
}

// The lock file, created 0600 when missing. A symbolic link in its place is
// refused (ELOOP), never followed: a link planted there would have the
// lock create a file of the planter's choosing, and the marker truncate it.
FileDescriptor openLockFile(const std::filesystem::path& path) {
  return FileDescriptor(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
}

}  // namespace

// The leases this process holds, per keyboard. Descriptors are only ever
// written, closed or locked while the mutex is held, so that a release on one
// thread cannot close a descriptor that another thread is about to write
// (which could then land in a reused descriptor), and so that an attempt of
// this process never finds the file locked by a descriptor of its own that a
// release is about to close.
struct FileDeviceLock::Table {
  struct Held {
    FileDescriptor descriptor;
    int count = 0;    // live leases of this process for the keyboard, at least 1
    int updates = 0;  // how many of them are for a firmware update
  };

  std::mutex mutex;
  std::unordered_map<KeyboardID, Held> held;

  // Under `mutex`: counts one more lease on an existing entry.
  static void join(Held& entry, DeviceLockPurpose purpose) {
    ++entry.count;
    if (purpose == DeviceLockPurpose::firmwareUpdate) {
      ++entry.updates;
      writeMarker(entry.descriptor, kFirmwareUpdateMarker);
    }
  }

  // True when this process already holds the keyboard; the lease is counted.
  bool joinExisting(KeyboardID keyboard, DeviceLockPurpose purpose) {
    std::lock_guard lock(mutex);
    auto found = held.find(keyboard);
    if (found == held.end()) return false;
    join(found->second, purpose);
    return true;
  }

  // Takes the file lock on `descriptor`, or joins an entry that another
  // thread created meanwhile. The descriptor is consumed either way.
  bool lockOrJoin(KeyboardID keyboard, DeviceLockPurpose purpose, FileDescriptor descriptor) {
    std::lock_guard lock(mutex);
    if (auto found = held.find(keyboard); found != held.end()) {
      join(found->second, purpose);
      return true;
    }
    if (::flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) return false;
    const bool update = purpose == DeviceLockPurpose::firmwareUpdate;
    writeMarker(descriptor, update ? kFirmwareUpdateMarker : std::string_view{});
    held.emplace(keyboard, Held{std::move(descriptor), 1, update ? 1 : 0});
    return true;
  }

  void release(KeyboardID keyboard, DeviceLockPurpose purpose) {
    std::lock_guard lock(mutex);
    auto found = held.find(keyboard);
    if (found == held.end()) return;
    Held& entry = found->second;
    --entry.count;
    if (purpose == DeviceLockPurpose::firmwareUpdate) --entry.updates;
    if (entry.count < 1) {
      const FileDescriptor descriptor = std::move(entry.descriptor);
      held.erase(found);
      writeMarker(descriptor, {});
      return;  // closing the descriptor gives up the file lock
    }
    if (purpose == DeviceLockPurpose::firmwareUpdate && entry.updates < 1) {
      writeMarker(entry.descriptor, {});
    }
  }
};

class FileDeviceLock::Lease final : public DeviceLease {
 public:
  Lease(std::shared_ptr<Table> table, KeyboardID keyboard, DeviceLockPurpose purpose)
      : table_(std::move(table)), keyboard_(keyboard), purpose_(purpose) {}
  ~Lease() override { release(); }

  void release() noexcept override {
    std::shared_ptr<Table> table;
    {
      std::lock_guard lock(mutex_);
      table = std::move(table_);
    }
    if (table) table->release(keyboard_, purpose_);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Table> table_;  // none once released
  KeyboardID keyboard_;
  DeviceLockPurpose purpose_;
};

FileDeviceLock::FileDeviceLock(std::filesystem::path directory, std::chrono::nanoseconds waitLimit,
                               Backoff backoff, Sleep sleep)
    : directory_(std::move(directory)),
      waitLimit_(waitLimit),
      backoff_(backoff),
      sleep_(std::move(sleep)),
      table_(std::make_shared<Table>()) {
  if (!sleep_) {
    sleep_ = [](std::chrono::nanoseconds pause, const std::stop_token& stop) {
      sleepFor(pause, stop);
    };
  }
}

FileDeviceLock::~FileDeviceLock() = default;

std::filesystem::path FileDeviceLock::lockFile(KeyboardID keyboard) const {
  char name[32];
  std::snprintf(name, sizeof name, "%04X-%04X-%08X.lock", static_cast<unsigned>(keyboard.vendorID),
                static_cast<unsigned>(keyboard.productID),
                static_cast<unsigned>(keyboard.locationID));
  return directory_ / name;
}

std::chrono::nanoseconds FileDeviceLock::nextPause(std::chrono::nanoseconds pause,
                                                   std::chrono::nanoseconds longest) {
  if (pause >= longest) return longest;
  // pause + pause / 2 is pause × 3 / 2 without the overflow of pause × 3.
  if (pause > std::chrono::nanoseconds::max() - pause / 2) return longest;
  return std::min(pause + pause / 2, longest);
}

std::unique_ptr<DeviceLease> FileDeviceLock::acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                                     std::stop_token stop) {
  const auto path = lockFile(keyboard);
  const auto now = ContinuousClock::now();
  const auto deadline = waitLimit_ >= ContinuousClock::time_point::max() - now
                            ? ContinuousClock::time_point::max()
                            : now + waitLimit_;
  checkCancellation(stop);
  auto pause = backoff_.first;
  for (;;) {
    if (table_->joinExisting(keyboard, purpose)) {
      return std::make_unique<Lease>(table_, keyboard, purpose);
    }
    FileDescriptor descriptor = openLockFile(path);
    if (!descriptor.valid() && errno == ENOENT) {
      try {
        createDirectories(directory_, kPrivateDirectoryMode);
      } catch (const std::system_error& error) {
        throwStorageError(error.code().value());
      }
      descriptor = openLockFile(path);
    }
    if (!descriptor.valid()) {
      throw OrvaneError::storage("无法打开设备锁 " + path.string() + "：" + fileErrorText(errno));
    }
    if (table_->lockOrJoin(keyboard, purpose, std::move(descriptor))) {
      return std::make_unique<Lease>(table_, keyboard, purpose);
    }
    // Another process holds the file.
    if (isMarkedForFirmwareUpdate(path)) {
      throw OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware);
    }
    if (ContinuousClock::now() >= deadline) throw OrvaneError::deviceBusy(DeviceBusyReason::inUse);
    sleep_(pause, stop);
    pause = nextPause(pause, backoff_.longest);
    checkCancellation(stop);
  }
}

}  // namespace orvane
