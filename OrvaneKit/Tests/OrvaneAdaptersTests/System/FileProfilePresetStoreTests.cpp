/*
 * Exercises FileProfilePresetStore against a real temporary directory. Each preset is saved as one
 * file named by its id, list reads back every readable preset file newest first, and remove
 * deletes the file for one id. The helpers build presets whose timestamps differ only by whole
 * hours from one fixed instant, list a directory's entries in sorted order, and build stores with
 * diagnostics turned off. The failure tests root the store at a regular file so that filesystem
 * calls fail. The diagnostics tests check that each operation opens a span tagged with the current
 * task origin, and that a throwing operation finishes its span as failed.
 */
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

// A fixed base instant, so the hour offsets passed to preset give a known order of timestamps.
const std::chrono::sys_seconds kTen{std::chrono::seconds(1767261600)};  // 2026-01-01T10:00:00Z

// The id defaults to a fresh random UUID, so separate calls never share a file name unless the
// caller passes the same id.
ProfilePreset preset(std::string name, std::chrono::hours hour = std::chrono::hours(0),
                     UUID id = UUID::random()) {
  ProfileSettings settings;
  settings.brightness = 3;
  return ProfilePreset(id, std::move(name), kTen + hour, std::uint16_t{0x00C1}, settings);
}

std::vector<std::string> namesOf(const std::vector<ProfilePreset>& presets) {
  std::vector<std::string> names;
  for (const auto& p : presets) names.push_back(p.name);
  return names;
}

// The names are sorted because directory_iterator yields entries in an unspecified order, and the
// tests compare the result with fixed vectors.
std::vector<std::string> filesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Disabled diagnostics are used wherever a test does not inspect tracing.
FileProfilePresetStore storeIn(const std::filesystem::path& directory) {
  return FileProfilePresetStore(directory, Diagnostics::disabled());
}

TEST(FileProfilePresetStore, ListingAMissingDirectoryIsEmptyAndCreatesNothing) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary / "Presets");
  // Listing and removing in a missing directory both succeed without creating it, so only save
  // creates directories.
  EXPECT_TRUE(store.list().empty());
  store.remove(UUID::random());
  EXPECT_FALSE(std::filesystem::exists(temporary / "Presets"));
}

TEST(FileProfilePresetStore, SaveCreatesTheDirectoryAndOneFileNamedByTheID) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary / "data" / "Presets");
  const auto saved = preset("Calm");
  store.save(saved);
  // The file name is the id's description followed by the extension, and its bytes equal fileData.
  // So list returning the preset shows a full round trip through that format.
  const auto file = saved.id.description() + ".orvaneprofile";
  EXPECT_EQ(filesIn(temporary / "data" / "Presets"), std::vector<std::string>{file});
  EXPECT_EQ(testing::readFile(temporary / "data" / "Presets" / file), saved.fileData());
  EXPECT_EQ(store.list(), std::vector<ProfilePreset>{saved});
  // The user's presets, in the private data directory.
  EXPECT_EQ(testing::fileMode(temporary / "data"), 0700u);
  EXPECT_EQ(testing::fileMode(temporary / "data" / "Presets"), 0700u);
  EXPECT_EQ(testing::fileMode(temporary / "data" / "Presets" / file), 0600u);
}

TEST(FileProfilePresetStore, SavingAgainReplacesTheFile) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary.path());
  auto saved = preset("First");
  store.save(saved);
  saved.name = "Second";
  store.save(saved);
  // The file name comes from the id and not from the preset's name, so renaming and saving again
  // overwrites the same single file.
  EXPECT_EQ(filesIn(temporary.path()).size(), 1u);
  EXPECT_EQ(namesOf(store.list()), std::vector<std::string>{"Second"});
}

TEST(FileProfilePresetStore, ListsNewestFirst) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary.path());
  // The presets are saved out of order, so newest first cannot come from insertion order.
  store.save(preset("10:00", std::chrono::hours(0)));
  store.save(preset("12:00", std::chrono::hours(2)));
  store.save(preset("11:00", std::chrono::hours(1)));
  EXPECT_EQ(namesOf(store.list()), (std::vector<std::string>{"12:00", "11:00", "10:00"}));
}

TEST(FileProfilePresetStore, ListLeavesOutWhatIsNotAReadablePresetFile) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary.path());
  const auto valid = preset("Valid");
  store.save(valid);
  const auto data = preset("Elsewhere").fileData();
  testing::writeFile(temporary / "other.json", data);
  // An uppercase extension is not taken as a preset file, so the extension match is
  // case-sensitive.
  testing::writeFile(temporary / "CAPS.ORVANEPROFILE", data);
  testing::writeFile(temporary / "broken.orvaneprofile", "{");
  testing::writeFile(temporary / "empty.orvaneprofile", "");
  // A directory, a dangling link and a FIFO all carry the extension, yet list skips each one
  // without failing.
  std::filesystem::create_directory(temporary / "folder.orvaneprofile");
  std::filesystem::create_symlink(temporary / "missing", temporary / "dangling.orvaneprofile");
  ::mkfifo((temporary / "pipe.orvaneprofile").c_str(), 0600);  // never waited on
  EXPECT_EQ(store.list(), std::vector<ProfilePreset>{valid});
}

TEST(FileProfilePresetStore, FileNamesAreNotComparedWithIDs) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary.path());
  const auto placed = preset("Placed by hand");
  // Both files hold the same preset under names that are not its id. List reads contents, so both
  // entries count.
  testing::writeFile(temporary / "by-hand.orvaneprofile", placed.fileData());
  testing::writeFile(temporary / "copy.orvaneprofile", placed.fileData());
  EXPECT_EQ(store.list().size(), 2u);
  // Remove targets only the path presetFile(id) gives, so files placed by hand under other names
  // stay.
  store.remove(placed.id);
  EXPECT_EQ(store.list().size(), 2u) << "removing an id removes only its own file name";
}

TEST(FileProfilePresetStore, RemoveDeletesThePresetsFile) {
  TemporaryDirectory temporary;
  auto store = storeIn(temporary.path());
  const auto kept = preset("Kept");
  const auto removed = preset("Removed");
  store.save(kept);
  store.save(removed);
  store.remove(removed.id);
  EXPECT_EQ(store.list(), std::vector<ProfilePreset>{kept});
}

TEST(FileProfilePresetStore, FileSystemFailuresAreStorageErrorsWithTheSystemsText) {
  TemporaryDirectory temporary;
  testing::writeFile(temporary / "file", "");
  // Rooting the store at a regular file makes every path below it fail.
  auto blocked = storeIn(temporary / "file");
  // Either errno names the fault truthfully; which one comes depends on how
  // the C library walks the path (the test runner may interpose on it).
  auto expectStorage = [](const std::function<void()>& body, std::vector<int> errors) {
    try {
      body();
      ADD_FAILURE() << "no error";
    } catch (const OrvaneError& thrown) {
      bool matched = false;
      // The thrown error passes if it equals the storage error for any one of the allowed errno
      // values.
      for (int error : errors) matched |= thrown == OrvaneError::storage(fileErrorText(error));
      EXPECT_TRUE(matched) << thrown.what();
    }
  };
  expectStorage([&] { blocked.list(); }, {ENOTDIR});
  // Save may fail while creating the directory (EEXIST) or while walking the path (ENOTDIR).
  // Listing can only meet ENOTDIR.
  expectStorage([&] { blocked.save(preset("x")); }, {EEXIST, ENOTDIR});
  auto store = storeIn(temporary.path());
  const auto id = UUID::random();
  // A directory sitting at the preset's file path makes removing it fail with EISDIR.
  std::filesystem::create_directory(store.presetFile(id));
  expectStorage([&] { store.remove(id); }, {EISDIR});
}

TEST(FileProfilePresetStore, OperationsAreTracedWithTheTasksOrigin) {
  struct Began {
    DiagnosticOperation operation;
    DiagnosticOrigin origin;
  };
  std::vector<Began> began;
  // The span-starting callback records each operation and origin, then returns an inert span, so
  // nothing further is emitted.
  Diagnostics diagnostics([] { return true; }, [] { return std::uint64_t{0}; },
                          [&](DiagnosticOperation operation, const std::optional<TraceContext>&,
                              DiagnosticOrigin origin, const DiagnosticMetrics&) {
                            began.push_back({operation, origin});
                            return DiagnosticSpan::inert();
                          },
                          [](auto&&...) {});
  TemporaryDirectory temporary;
  FileProfilePresetStore store(temporary.path(), diagnostics);
  // With no OriginScope active, this list is traced with the background origin. The save inside
  // the scope takes configuration.
  store.list();
  {
    TaskContext::OriginScope scope(DiagnosticOrigin::configuration);
    store.save(preset("x"));
  }
  ASSERT_EQ(began.size(), 2u);
  EXPECT_EQ(began[0].operation, DiagnosticOperation::presetIO);
  EXPECT_EQ(began[0].origin, DiagnosticOrigin::background);
  EXPECT_EQ(began[1].origin, DiagnosticOrigin::configuration);
}

TEST(FileProfilePresetStore, FailedOperationFailsItsSpan) {
  std::vector<DiagnosticEvent> events;
  // This constructor takes a clock and an event sink. The last event recorded is the end of the
  // list span.
  Diagnostics diagnostics([] { return std::uint64_t{0}; },
                          [&](const DiagnosticEvent& event) { events.push_back(event); });
  TemporaryDirectory temporary;
  testing::writeFile(temporary / "file", "");
  FileProfilePresetStore store(temporary / "file", diagnostics);
  EXPECT_THROW(store.list(), OrvaneError);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().phase, DiagnosticPhase::finished);
  EXPECT_EQ(events.back().outcome, DiagnosticOutcome::failed);
}

}  // namespace
}  // namespace orvane
