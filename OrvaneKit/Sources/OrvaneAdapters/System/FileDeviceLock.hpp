#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "OrvaneCore/Protocol/DeviceLockPort.hpp"

namespace orvane {

// The pauses between a waiter's attempts: `first`, then each half again as
// long as the one before, up to `longest`.
struct FileDeviceLockBackoff {
  std::chrono::nanoseconds first = std::chrono::milliseconds(20);
  std::chrono::nanoseconds longest = std::chrono::milliseconds(250);
};

// The device lock that the application and the command-line tool share: one
// lock file per keyboard ("046A-00C1-00140000.lock", mode 0600, never
// deleted) in the locks directory (created 0700 with any missing parent),
// held with an exclusive flock. A symbolic link in a lock file's place is
// refused, never followed.
//
// A process that finds a keyboard's file locked retries after growing pauses
// until the wait limit, then fails with deviceBusy(inUse); it fails at once
// with deviceBusy(updatingFirmware) when the holder has written the marker
// "firmwareUpdate" into the file. Leases of one process for one keyboard nest
// on one descriptor and never wait for each other. A holder that dies loses
// its lock with its descriptors; its marker is rewritten by the next holder
// and only ever read by a process whose own attempt was refused.
//
// Lives as long as the process in both programs; a lease that outlives it
// still releases what it holds.
class FileDeviceLock final : public DeviceLockPort {
 public:
  using Backoff = FileDeviceLockBackoff;
  // Sleeps for a pause; throws CancellationError when `stop` is requested.
  using Sleep = std::function<void(std::chrono::nanoseconds, const std::stop_token&)>;

  static constexpr std::string_view kFirmwareUpdateMarker = "firmwareUpdate";

  // Nothing is touched on disk until the first acquire. `sleep` defaults to
  // a cancellable sleep.
  explicit FileDeviceLock(std::filesystem::path directory,
                          std::chrono::nanoseconds waitLimit = std::chrono::seconds(20),
                          Backoff backoff = {}, Sleep sleep = {});
  ~FileDeviceLock() override;

  FileDeviceLock(const FileDeviceLock&) = delete;
  FileDeviceLock& operator=(const FileDeviceLock&) = delete;

  // Throws OrvaneError::deviceBusy (inUse after the wait limit, at once for
  // a firmware update), OrvaneError::storage("无法打开设备锁 <path>：<reason>")
  // when the lock file cannot be opened or is a link, OrvaneError::storage
  // with the system's reason when the locks directory cannot be created,
  // CancellationError when `stop` is requested before an attempt or during a
  // pause.
  std::unique_ptr<DeviceLease> acquire(KeyboardID keyboard, DeviceLockPurpose purpose,
                                       std::stop_token stop) override;

  const std::filesystem::path& directory() const { return directory_; }
  // The lock file of a keyboard: "%04X-%04X-%08X.lock" in the directory.
  std::filesystem::path lockFile(KeyboardID keyboard) const;

  // The pause after `pause`: half again as long, at most `longest`.
  static std::chrono::nanoseconds nextPause(std::chrono::nanoseconds pause,
                                            std::chrono::nanoseconds longest);

 private:
  struct Table;
  class Lease;

  std::filesystem::path directory_;
  std::chrono::nanoseconds waitLimit_;
  Backoff backoff_;
  Sleep sleep_;
  std::shared_ptr<Table> table_;
};

}  // namespace orvane
