/*
 * Tests the per-keyboard file lock that keeps processes from using the same keyboard at once. Each
 * keyboard maps to a lock file named in fixed-width hex inside a private directory. Within one
 * process, session leases nest on a shared lock, and a firmware-update lease writes a
 * "firmwareUpdate" marker into the file while it lasts. A waiter in another process retries with
 * pauses that grow by half up to a ceiling. Past its limit it fails as busy, reporting inUse or
 * updatingFirmware depending on the marker. Rival holders run as forked PeerProcesses that signal
 * each other with single characters.
 */
#include "OrvaneAdapters/System/FileDeviceLock.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::PeerProcess;
using testing::TemporaryDirectory;

// The lock file for this ID is 046A-00C1-00140000.lock.
constexpr KeyboardID kKeyboard{0x046A, 0x00C1, 0x00140000};
// The first pause is 1ms and the longest 4ms, keeping back-off tests fast.
constexpr FileDeviceLock::Backoff kQuick{1ms, 4ms};

// What an attempt of another process ends with.
enum Probe { acquired = 0, inUse = 1, updatingFirmware = 2, failed = 3 };

// One attempt from a fresh process, without waiting.
int probe(const std::filesystem::path& directory, KeyboardID keyboard = kKeyboard) {
  // The probe runs in a separate process because nested acquires in the test process would share
  // its own lock. A limit of 0ns makes it a single attempt with no waiting. Any other OrvaneError
  // maps to failed.
  PeerProcess peer([&](PeerProcess&) {
    FileDeviceLock lock(directory, 0ns, kQuick);
    try {
      lock.acquire(keyboard, DeviceLockPurpose::session, {})->release();
      return acquired;
    } catch (const OrvaneError& error) {
      if (auto busy = error.as<OrvaneError::DeviceBusy>()) {
        return busy->reason == DeviceBusyReason::inUse ? inUse : updatingFirmware;
      }
      return failed;
    }
  });
  return peer.wait();
}

// A lock whose pauses are recorded, and really slept.
struct RecordingLock {
  // The pause function records each pause, runs onPause and then really sleeps with the stop
  // token, so cancellation during a pause is exercised. pauses is declared before lock, so it
  // already exists when the lock that captures this is built.
  explicit RecordingLock(const std::filesystem::path& directory, std::chrono::nanoseconds limit,
                         std::function<void()> onPause = {})
      : lock(directory, limit, kQuick,
             [this, onPause](std::chrono::nanoseconds pause, const std::stop_token& stop) {
               pauses.push_back(pause);
               if (onPause) onPause();
               sleepFor(pause, stop);
             }) {}
  std::vector<std::chrono::nanoseconds> pauses;
  FileDeviceLock lock;
};

// Returns the busy reason, rethrows any other OrvaneError, and records a test failure if body does
// not throw at all.
DeviceBusyReason busyReason(const std::function<void()>& body) {
  try {
    body();
  } catch (const OrvaneError& error) {
    if (auto busy = error.as<OrvaneError::DeviceBusy>()) return busy->reason;
    throw;
  }
  ADD_FAILURE() << "no deviceBusy";
  return DeviceBusyReason::inUse;
}

TEST(FileDeviceLockNaming, LockFileNamesTheKeyboardInFixedWidthHex) {
  struct Case {
    KeyboardID keyboard;
    const char* name;
  };
  // Each field is printed in uppercase hex, zero-padded to 4, 4 and 8 digits, then joined with
  // hyphens.
  const Case cases[] = {
      {{0x046A, 0x00C1, 0x00140000}, "046A-00C1-00140000.lock"},
      {{0, 0, 0}, "0000-0000-00000000.lock"},
      {{0xFFFF, 0xABCD, 0xFFFFFFFF}, "FFFF-ABCD-FFFFFFFF.lock"},
  };
  FileDeviceLock lock("/locks");
  for (const auto& c : cases) EXPECT_EQ(lock.lockFile(c.keyboard), "/locks/" + std::string(c.name));
}

TEST(FileDeviceLockNaming, PausesGrowByHalfUpToTheLongest) {
  using Ns = std::chrono::nanoseconds;
  // Each pause is the previous one times 1.5, capped at the longest: 151.875ms becomes 227.8125ms,
  // and the next step, about 341.7ms, is capped at 250ms.
  const std::vector<Ns> expected = {20'000'000ns,  30'000'000ns,  45'000'000ns,
                                    67'500'000ns,  101'250'000ns, 151'875'000ns,
                                    227'812'500ns, 250'000'000ns, 250'000'000ns};
  std::vector<Ns> pauses;
  Ns pause = 20ms;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    pauses.push_back(pause);
    pause = FileDeviceLock::nextPause(pause, 250ms);
  }
  EXPECT_EQ(pauses, expected);
  // At the maximum duration the growth must not overflow; the result stays at the cap.
  EXPECT_EQ(FileDeviceLock::nextPause(Ns::max(), Ns::max()), Ns::max());
}

TEST(FileDeviceLockInProcess, FirstAcquireCreatesTheDirectoryAndAnEmptyPrivateFile) {
  TemporaryDirectory temporary;
  const auto directory = temporary / "data" / "Locks";
  FileDeviceLock lock(directory);
  auto lease = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  const auto file = directory / "046A-00C1-00140000.lock";
  // Both the intermediate data directory and Locks are created, each with mode 0700, and the lock
  // file with mode 0600 and no content.
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  EXPECT_EQ(testing::fileMode(file), 0600u);
  EXPECT_EQ(testing::readFile(file), "");
  // The data directory holds the socket and the user's files: private.
  EXPECT_EQ(testing::fileMode(temporary / "data"), 0700u);
  EXPECT_EQ(testing::fileMode(directory), 0700u);
  lease->release();
  EXPECT_TRUE(std::filesystem::exists(file)) << "lock files are never deleted";
}

TEST(FileDeviceLockInProcess, DirectoryTheUserMadeWiderStaysAsItIs) {
  TemporaryDirectory temporary;
  std::filesystem::create_directory(temporary / "Locks");
  // An existing directory is used as is: its wider mode, 0755, is not tightened.
  std::filesystem::permissions(temporary / "Locks", std::filesystem::perms(0755));
  FileDeviceLock lock(temporary / "Locks");
  lock.acquire(kKeyboard, DeviceLockPurpose::session, {})->release();
  EXPECT_EQ(testing::fileMode(temporary / "Locks"), 0755u);
}

TEST(FileDeviceLockInProcess, LinkAtTheLockPathIsRefusedAndItsTargetUntouched) {
  struct Case {
    const char* name;
    std::optional<std::string> target;  // the content of the link's target; none: dangling
    DeviceLockPurpose purpose;
  };
  // A link at the lock path is refused with ELOOP for either purpose, so a firmware marker is
  // never written through a link.
  const Case cases[] = {
      {"dangling", std::nullopt, DeviceLockPurpose::session},
      {"to a file", "keep", DeviceLockPurpose::session},
      {"to a file, for an update", "keep", DeviceLockPurpose::firmwareUpdate},
  };
  for (const auto& c : cases) {
    TemporaryDirectory temporary;
    FileDeviceLock lock(temporary.path());
    const auto target = temporary / "target";
    if (c.target) testing::writeFile(target, *c.target);
    std::filesystem::create_symlink(target, lock.lockFile(kKeyboard));
    try {
      lock.acquire(kKeyboard, c.purpose, {});
      ADD_FAILURE() << c.name << ": acquired";
    } catch (const OrvaneError& error) {
      ASSERT_TRUE(error.is<OrvaneError::Storage>()) << c.name;
      EXPECT_EQ(error.as<OrvaneError::Storage>()->text,
                "无法打开设备锁 " + lock.lockFile(kKeyboard).string() + "：" + fileErrorText(ELOOP))
          << c.name;
    }
    if (c.target) {
      EXPECT_EQ(testing::readFile(target), *c.target) << c.name;
    } else {
      EXPECT_FALSE(std::filesystem::exists(target)) << c.name << ": the target was created";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(lock.lockFile(kKeyboard))) << c.name;
  }
}

// Within a process, session leases are counted: the file stays locked until every lease is
// released, and a repeated release of one lease is not counted again.
TEST(FileDeviceLockInProcess, NestedSessionLeasesShareTheLockUntilTheLastGoes) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  auto first = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  auto second = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  EXPECT_EQ(probe(temporary.path()), inUse);
  first->release();
  first->release();  // a second release of the same lease does nothing
  EXPECT_EQ(probe(temporary.path()), inUse);
  second->release();
  EXPECT_EQ(probe(temporary.path()), acquired);
}

// A firmware lease on top of a session writes the marker, so probes report updatingFirmware.
// Releasing it empties the file while the session still holds the lock.
TEST(FileDeviceLockInProcess, FirmwareLeaseMarksTheFileWhileItLasts) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  const auto file = lock.lockFile(kKeyboard);
  auto session = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  auto update = lock.acquire(kKeyboard, DeviceLockPurpose::firmwareUpdate, {});
  EXPECT_EQ(testing::readFile(file), "firmwareUpdate");
  EXPECT_EQ(probe(temporary.path()), updatingFirmware);
  update->release();
  EXPECT_EQ(testing::readFile(file), "");
  EXPECT_EQ(probe(temporary.path()), inUse);
  session->release();
  EXPECT_EQ(probe(temporary.path()), acquired);
}

// Dropping a lease releases it, and dropping one that was already released changes nothing, so
// kept alone still holds the lock until reset.
TEST(FileDeviceLockInProcess, DroppingALeaseReleasesItAndReleasingFirstDropsNothingMore) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  auto kept = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  {
    auto released = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
    released->release();
  }  // dropped after its release: must not count twice
  EXPECT_EQ(probe(temporary.path()), inUse);
  { auto dropped = lock.acquire(kKeyboard, DeviceLockPurpose::session, {}); }
  EXPECT_EQ(probe(temporary.path()), inUse);
  kept.reset();
  EXPECT_EQ(probe(temporary.path()), acquired);
}

// A lease keeps what it needs to release even after the FileDeviceLock that made it has been
// destroyed.
TEST(FileDeviceLockInProcess, LeaseOutlivingTheLockStillReleases) {
  TemporaryDirectory temporary;
  std::unique_ptr<DeviceLease> lease;
  {
    FileDeviceLock lock(temporary.path());
    lease = lock.acquire(kKeyboard, DeviceLockPurpose::firmwareUpdate, {});
  }
  EXPECT_EQ(probe(temporary.path()), updatingFirmware);
  lease->release();
  EXPECT_EQ(probe(temporary.path()), acquired);
}

TEST(FileDeviceLockInProcess, KeyboardsAreLockedIndependently) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  auto lease = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  // Only the third field differs, so the lock file differs and the probe succeeds while the first
  // keyboard is held.
  EXPECT_EQ(probe(temporary.path(), KeyboardID{0x046A, 0x00C1, 0x00150000}), acquired);
}

TEST(FileDeviceLockInProcess, LockFileThatCannotBeOpenedIsAStorageError) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  std::filesystem::create_directory(lock.lockFile(kKeyboard));  // a folder where the file goes
  try {
    lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
    FAIL() << "acquired";
  } catch (const OrvaneError& error) {
    ASSERT_TRUE(error.is<OrvaneError::Storage>());
    EXPECT_EQ(error.as<OrvaneError::Storage>()->text,
              "无法打开设备锁 " + lock.lockFile(kKeyboard).string() + "：" + fileErrorText(EISDIR));
  }
}

TEST(FileDeviceLockInProcess, LockDirectoryThatCannotBeCreatedIsAStorageError) {
  TemporaryDirectory temporary;
  // Dangling links where the directory or its parent should be.
  std::filesystem::create_symlink(temporary / "nowhere", temporary / "Locks");
  std::filesystem::create_symlink(temporary / "nowhere", temporary / "data");
  // The system's own words, not the C++ library's ("filesystem error: cannot
  // create directories: File exists [...]").
  for (const auto& directory : {temporary / "Locks", temporary / "data" / "Locks"}) {
    FileDeviceLock lock(directory);
    try {
      lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
      ADD_FAILURE() << directory << ": acquired";
    } catch (const OrvaneError& error) {
      ASSERT_TRUE(error.is<OrvaneError::Storage>()) << directory;
      EXPECT_EQ(error.as<OrvaneError::Storage>()->text, fileErrorText(ENOTDIR)) << directory;
    }
  }
}

TEST(FileDeviceLockInProcess, StopRequestedBeforeTheFirstAttemptCancels) {
  TemporaryDirectory temporary;
  FileDeviceLock lock(temporary.path());
  std::stop_source stop;
  stop.request_stop();
  // The stop request is honoured before the first open, so no lock file is created.
  EXPECT_THROW(lock.acquire(kKeyboard, DeviceLockPurpose::session, stop.get_token()),
               CancellationError);
  EXPECT_FALSE(std::filesystem::exists(lock.lockFile(kKeyboard)));
}

// Another process holds the keyboard until told to let go.
struct Holder {
  // The child acquires and reports 'h'. On 'r' it releases and answers 'd', then waits for one
  // more message before exiting. The constructor returns only after 'h', so the lock is held once
  // a Holder exists.
  Holder(const std::filesystem::path& directory, DeviceLockPurpose purpose)
      : peer([directory, purpose](PeerProcess& self) {
          FileDeviceLock lock(directory);
          auto lease = lock.acquire(kKeyboard, purpose, {});
          self.send('h');
          if (self.receive() == 'r') {
            lease->release();
            self.send('d');
          }
          self.receive();
          return 0;
        }) {
    EXPECT_EQ(peer.receive(), 'h');
  }
  PeerProcess peer;
};

TEST(FileDeviceLockAcrossProcesses, WaiterBacksOffThenGivesUpWithInUse) {
  TemporaryDirectory temporary;
  Holder holder(temporary.path(), DeviceLockPurpose::session);
  // Long enough for several pauses even when a loaded machine stretches each.
  RecordingLock waiter(temporary.path(), 250ms);
  // With the cap at 4ms, a 250ms limit leaves room for many attempts; the first two pauses are 1ms
  // and then 1ms times 1.5.
  EXPECT_EQ(busyReason([&] { waiter.lock.acquire(kKeyboard, DeviceLockPurpose::session, {}); }),
            DeviceBusyReason::inUse);
  ASSERT_GE(waiter.pauses.size(), 2u);
  EXPECT_EQ(waiter.pauses[0], 1ms);
  EXPECT_EQ(waiter.pauses[1], 1500us);
  for (auto pause : waiter.pauses) EXPECT_LE(pause, 4ms);
}

TEST(FileDeviceLockAcrossProcesses, WaiterGetsTheLockOnceTheHolderLetsGo) {
  TemporaryDirectory temporary;
  Holder holder(temporary.path(), DeviceLockPurpose::session);
  // The first pause tells the holder to let go and waits until it has.
  bool asked = false;
  // This pause function does not sleep. On the first pause it asks the holder to release and waits
  // for 'd', so the next attempt succeeds well before the 60s limit.
  FileDeviceLock lock(temporary.path(), 60s, kQuick,
                      [&](std::chrono::nanoseconds, const std::stop_token&) {
                        if (!asked) {
                          asked = true;
                          holder.peer.send('r');
                          EXPECT_EQ(holder.peer.receive(), 'd');
                        }
                      });
  auto lease = lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  EXPECT_TRUE(asked);
  // A session lease leaves the lock file empty; only firmware leases write a marker.
  EXPECT_EQ(testing::readFile(lock.lockFile(kKeyboard)), "");
}

TEST(FileDeviceLockAcrossProcesses, FirmwareMarkerFailsAWaiterAtOnce) {
  TemporaryDirectory temporary;
  Holder holder(temporary.path(), DeviceLockPurpose::firmwareUpdate);
  RecordingLock waiter(temporary.path(), 60s);
  // The marker is read on the first failed attempt and ends the wait at once, despite the 60s
  // limit, with no pause recorded.
  EXPECT_EQ(busyReason([&] { waiter.lock.acquire(kKeyboard, DeviceLockPurpose::session, {}); }),
            DeviceBusyReason::updatingFirmware);
  EXPECT_TRUE(waiter.pauses.empty());
}

TEST(FileDeviceLockAcrossProcesses, MarkerIsReadTrimmedAndExactly) {
  struct Case {
    const char* content;
    DeviceBusyReason reason;
  };
  // The content is trimmed of spaces, tabs, carriage returns and newlines, then matched exactly
  // and case-sensitively; anything else, empty included, means inUse.
  const Case cases[] = {
      {"firmwareUpdate", DeviceBusyReason::updatingFirmware},
      {"  firmwareUpdate\r\n", DeviceBusyReason::updatingFirmware},
      {"\tfirmwareUpdate \n", DeviceBusyReason::updatingFirmware},
      {"", DeviceBusyReason::inUse},
      {"firmwareUpdates", DeviceBusyReason::inUse},
      {"FirmwareUpdate", DeviceBusyReason::inUse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    TemporaryDirectory temporary;
    const auto file = FileDeviceLock(temporary.path()).lockFile(kKeyboard);
    // A holder of another kind: the file locked and written by hand.
    PeerProcess holder([&](PeerProcess& self) {
      // The raw flock holder writes the marker itself. With O_CREAT on a fresh directory the file
      // starts empty, so only c.content is in it.
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return 1;
      const std::string content = c.content;
      if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        return 1;
      }
      self.send('h');
      self.receive();
      return 0;
    });
    ASSERT_EQ(holder.receive(), 'h');
    // A limit of 0ns means a single attempt, so even the inUse cases fail without any pause.
    RecordingLock waiter(temporary.path(), 0ns);
    EXPECT_EQ(busyReason([&] { waiter.lock.acquire(kKeyboard, DeviceLockPurpose::session, {}); }),
              c.reason);
    EXPECT_TRUE(waiter.pauses.empty());
  }
}

TEST(FileDeviceLockAcrossProcesses, DeadHoldersMarkerIsIgnoredAndRewritten) {
  TemporaryDirectory temporary;
  {
    // The child exits while holding a firmware lease; the system drops its flock but the marker
    // stays in the file.
    PeerProcess holder([&](PeerProcess&) {
      FileDeviceLock lock(temporary.path());
      auto lease = lock.acquire(kKeyboard, DeviceLockPurpose::firmwareUpdate, {});
      ::_exit(0);  // dies holding the lease
      return 0;
    });
    ASSERT_EQ(holder.wait(), 0);
  }
  RecordingLock waiter(temporary.path(), 60s);
  ASSERT_EQ(testing::readFile(waiter.lock.lockFile(kKeyboard)), "firmwareUpdate");
  // The marker only counts while the file is actually locked, so the waiter gets the lock at the
  // first attempt and clears the stale marker.
  auto lease = waiter.lock.acquire(kKeyboard, DeviceLockPurpose::session, {});
  EXPECT_TRUE(waiter.pauses.empty());
  EXPECT_EQ(testing::readFile(waiter.lock.lockFile(kKeyboard)), "");
}

TEST(FileDeviceLockAcrossProcesses, StopDuringAPauseCancels) {
  TemporaryDirectory temporary;
  Holder holder(temporary.path(), DeviceLockPurpose::session);
  std::stop_source stop;
  // onPause requests the stop just before sleepFor, so the first pause ends in CancellationError
  // and no second attempt is made.
  RecordingLock waiter(temporary.path(), 60s, [&] { stop.request_stop(); });
  EXPECT_THROW(waiter.lock.acquire(kKeyboard, DeviceLockPurpose::session, stop.get_token()),
               CancellationError);
  EXPECT_EQ(waiter.pauses.size(), 1u);
}

}  // namespace
}  // namespace orvane
