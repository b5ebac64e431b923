/*
 * Runs the custom-firmware file adapters against real temporary directories. The definition source
 * is checked for which files it picks up and in what order, how it treats unreadable entries, its
 * byte and file-count limits, folders it cannot list, and how it resolves its directories. The
 * variant store is checked for saving, listing and removing, and for the errors it raises. The
 * flash log is checked for newest-first order, trimming to its limit, replacing corrupt files, and
 * failing on paths it cannot use. Each test builds its own TemporaryDirectory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvaneAdapters/CustomFirmware/CustomFirmwareFiles.hpp"
#include "OrvaneAdapters/CustomFirmware/DirectoryFirmwareDefinitionSource.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareFlashLog.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareVariantStore.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "System/SystemTestSupport.hpp"

using namespace orvane;
using namespace std::chrono_literals;
using orvane::testing::readFile;
using orvane::testing::TemporaryDirectory;
using orvane::testing::writeFile;

namespace {

using Origin = FirmwareDefinitionDocument::Origin;

// Root ignores permission bits, so a file set to mode 0 can still be read when the tests run as
// root.
bool runsAsRoot() { return ::geteuid() == 0; }

// Joins origin and name into one string, so that a single vector comparison checks order, origin
// and file selection together.
std::vector<std::string> namesOf(const std::vector<FirmwareDefinitionDocument>& documents) {
  std::vector<std::string> names;
  for (const auto& d : documents)
    names.push_back(toString(d.origin).data() + std::string(":") + d.name);
  return names;
}

// A fixed base time, so that records built twice with the same arguments compare equal.
const std::chrono::system_clock::time_point kT0{std::chrono::seconds{1'700'000'000}};

// Each call draws a random UUID, so two variants with the same name are still distinct entries in
// the store.
FirmwareVariant variant(const std::string& name, std::optional<std::uint32_t> crc = std::nullopt) {
  return FirmwareVariant(UUID::random(), name, "def", {{"fn", "on"}}, kT0, kT0 + 5s, crc);
}

// The record number goes into the last UUID byte, so numbersOf can read the order back. Every
// other field is fixed, so record(n, at) built twice compares equal, as the last check of the
// limit test relies on.
FirmwareFlashRecord record(std::uint8_t n, std::chrono::seconds at) {
  UUID::Bytes bytes{};
  bytes[15] = n;
  return FirmwareFlashRecord(UUID(bytes), kT0 + at, KeyboardID{0x046A, 0x01E2, 0x03100000}, "def",
                             n, std::nullopt, std::nullopt, {});
}

// Reads back the number that record() placed in byte 15 of each id.
std::vector<int> numbersOf(const std::vector<FirmwareFlashRecord>& records) {
  std::vector<int> numbers;
  for (const auto& r : records) numbers.push_back(r.id.bytes()[15]);
  return numbers;
}

}  // namespace

// MARK: Definition documents

TEST(DirectoryFirmwareDefinitionSource, ReadsBundledThenUserFilesByName) {
  // Bundled documents come first, then user ones sorted by byte order, so '.' sorts before 'B',
  // which sorts before 'a'. Only the exact lowercase ".orvanefw" suffix is taken: uppercase,
  // ".bak" and ".txt" files are left out. Hidden files are included, and subfolders are not
  // entered. A bundled and a user file with the same name both appear.
  TemporaryDirectory root;
  const auto bundled = root / "bundled";
  const auto user = root / "CustomFirmware" / "Definitions";
  std::filesystem::create_directories(bundled);
  std::filesystem::create_directories(user / "sub");
  // Each user file holds its own name as content, so the user a.orvanefw can be told apart from
  // the bundled one.
  for (const char* name : {"b.orvanefw", "a.orvanefw", "B.orvanefw", "notes.txt", "x.ORVANEFW",
                           "x.orvanefw.bak", ".hidden.orvanefw"}) {
    writeFile(user / name, name);
  }
  writeFile(user / "sub" / "deep.orvanefw", "deep");
  writeFile(bundled / "a.orvanefw", "bundled a");

  // The third directory does not exist; it adds nothing and raises no error.
  DirectoryFirmwareDefinitionSource source(
      {{bundled, Origin::bundled}, {user, Origin::user}, {root / "missing", Origin::user}},
      Diagnostics::disabled());
  const auto documents = source.documents();
  EXPECT_EQ(namesOf(documents),
            (std::vector<std::string>{"bundled:a.orvanefw", "user:.hidden.orvanefw",
                                      "user:B.orvanefw", "user:a.orvanefw", "user:b.orvanefw"}));
  EXPECT_EQ(std::string(documents[0].data.begin(), documents[0].data.end()), "bundled a");
  // Index 3 is the user a.orvanefw, after ".hidden", "B" and the bundled "a".
  EXPECT_EQ(std::string(documents[3].data.begin(), documents[3].data.end()), "a.orvanefw");

  // When the only directory is missing, the result is an empty list rather than an error.
  DirectoryFirmwareDefinitionSource nothing({{root / "none", Origin::bundled}},
                                            Diagnostics::disabled());
  EXPECT_TRUE(nothing.documents().empty());
}

// Entries that match the suffix but cannot be read as files are still listed, with empty data, so
// the call as a whole goes on.
TEST(DirectoryFirmwareDefinitionSource, UnreadableFilesGiveEmptyDocuments) {
  TemporaryDirectory root;
  std::filesystem::create_directories(root / "d" / "folder.orvanefw");
  ::mkfifo((root / "d" / "fifo.orvanefw").c_str(), 0600);
  writeFile(root / "d" / "locked.orvanefw", "secret");
  ::chmod((root / "d" / "locked.orvanefw").c_str(), 0);
  DirectoryFirmwareDefinitionSource source({{root / "d", Origin::user}}, Diagnostics::disabled());
  const auto documents = source.documents();
  // The three entries appear in name order: fifo, folder, locked.
  ASSERT_EQ(documents.size(), 3u);
  // Opening a fifo for reading would block until a writer appears, so the source must not wait on
  // it.
  EXPECT_TRUE(documents[0].data.empty());  // fifo: never waited on
  EXPECT_TRUE(documents[1].data.empty());  // a folder
  // The check on the mode-0 file only holds when permissions apply to the test process.
  if (!runsAsRoot()) {
    EXPECT_TRUE(documents[2].data.empty());
  }
}

TEST(DirectoryFirmwareDefinitionSource, MoreBytesThanTheTotalLimitFailTheCallWithATextOfTheirOwn) {
  // Sparse files at the limit of one file: 800 MiB if all were read. One
  // larger than a single file may be is only refused, as ever.
  TemporaryDirectory root;
  // The "000-huge" name sorts first, so the oversized file is at documents[0]; it is refused on
  // its own and adds nothing to the total.
  std::filesystem::create_directories(root / "d");
  writeFile(root / "d" / "000-huge.orvanefw", "");
  std::filesystem::resize_file(root / "d" / "000-huge.orvanefw",
                               customfirmware::kDefinitionFileLimit + 1);
  // This many files, each exactly at the per-file limit, fill the total limit exactly, so every
  // one of them is read.
  const std::size_t fitting =
      customfirmware::kDefinitionTotalLimit / customfirmware::kDefinitionFileLimit;
  for (std::size_t index = 1; index <= fitting; ++index) {
    char file[32];
    // Zero-padded names sort after "000-huge" and in index order, so documents[index] is file
    // number index.
    std::snprintf(file, sizeof file, "%03zu.orvanefw", index);
    writeFile(root / "d" / file, "");
    std::filesystem::resize_file(root / "d" / file, customfirmware::kDefinitionFileLimit);
  }
  DirectoryFirmwareDefinitionSource source({{root / "d", Origin::user}}, Diagnostics::disabled());
  // Up to the limit, all is read.
  const auto documents = source.documents();
  ASSERT_EQ(documents.size(), fitting + 1);
  EXPECT_TRUE(documents[0].data.empty());
  for (std::size_t index = 1; index <= fitting; ++index) {
    EXPECT_EQ(documents[index].data.size(), customfirmware::kDefinitionFileLimit);
  }

  // One byte more, and the folder is refused with what to do about it.
  writeFile(root / "d" / "999.orvanefw", "{");
  try {
    source.documents();
    ADD_FAILURE() << "read";
  } catch (const OrvaneError& error) {
    // The error text names the folder that holds the files and states the 32 MiB total.
    EXPECT_EQ(error, OrvaneError::storage((root / "d").string() +
                                          " 中的固件定义文件合计超过 32 MiB，请移走用不到的文件"));
  }
}

// The count limit covers all folders together: 200 bundled files plus the rest in user reach it
// exactly, and one more user file goes over. The error then names the user folder, where the limit
// was crossed.
TEST(DirectoryFirmwareDefinitionSource, MoreFilesThanTheCountLimitFailTheCall) {
  TemporaryDirectory root;
  std::filesystem::create_directories(root / "bundled");
  std::filesystem::create_directories(root / "user");
  const std::size_t bundled = 200;
  for (std::size_t index = 0; index < bundled; ++index) {
    writeFile(root / "bundled" / (std::to_string(index) + ".orvanefw"), "{}");
  }
  for (std::size_t index = 0; index < customfirmware::kDefinitionCountLimit - bundled; ++index) {
    writeFile(root / "user" / (std::to_string(index) + ".orvanefw"), "{}");
  }
  DirectoryFirmwareDefinitionSource source(
      {{root / "bundled", Origin::bundled}, {root / "user", Origin::user}},
      Diagnostics::disabled());
  EXPECT_EQ(source.documents().size(), customfirmware::kDefinitionCountLimit);

  writeFile(root / "user" / "one-more.orvanefw", "{}");
  try {
    source.documents();
    ADD_FAILURE() << "read";
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::storage((root / "user").string() +
                                          " 中的固件定义文件超过 256 个，请移走用不到的文件"));
  }
}

// The bundled folder can be read, but the user path is a regular file. Listing it fails the whole
// call with the ENOTDIR text, rather than returning only the bundled documents.
TEST(DirectoryFirmwareDefinitionSource, AFolderThatCannotBeListedFailsTheCall) {
  TemporaryDirectory root;
  std::filesystem::create_directories(root / "bundled");
  writeFile(root / "bundled" / "a.orvanefw", "a");
  writeFile(root / "user", "a file, not a folder");
  DirectoryFirmwareDefinitionSource source(
      {{root / "bundled", Origin::bundled}, {root / "user", Origin::user}},
      Diagnostics::disabled());
  try {
    source.documents();
    ADD_FAILURE();
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::storage(fileErrorText(ENOTDIR)));
  }
}

// While binaries/definitions is missing, the bundled directory is share/<the binaries folder's
// name>/definitions beside lib. Once that folder exists it is used instead. The user directory is
// the given folder with "Definitions" appended.
TEST(DirectoryFirmwareDefinitionSource, Locations) {
  TemporaryDirectory root;
  const auto binaries = root / "lib" / "orvane-ruzezuv";
  std::filesystem::create_directories(binaries);
  EXPECT_EQ(DirectoryFirmwareDefinitionSource::bundledDefinitionsDirectory(binaries),
            root / "share" / "orvane-ruzezuv" / "definitions");
  std::filesystem::create_directories(binaries / "definitions");
  EXPECT_EQ(DirectoryFirmwareDefinitionSource::bundledDefinitionsDirectory(binaries),
            binaries / "definitions");
  EXPECT_EQ(DirectoryFirmwareDefinitionSource::userDefinitionsDirectory(root / "CustomFirmware"),
            root / "CustomFirmware" / "Definitions");
}

// MARK: Variants

TEST(FileFirmwareVariantStore, SavesListsAndDeletes) {
  TemporaryDirectory root;
  FileFirmwareVariantStore store(root / "CustomFirmware" / "Variants", Diagnostics::disabled());
  EXPECT_TRUE(store.variants().empty());
  const FirmwareVariant first = variant("a/b");
  // Removing an id that was never saved does not throw, even before the directory exists.
  EXPECT_NO_THROW(store.remove(first.id));

  store.save(first);
  EXPECT_EQ(store.variants(), std::vector<FirmwareVariant>{first});
  const auto file = store.variantFile(first.id);
  // Each variant is kept in one file named by its id description plus ".orvanefirmware"; the file
  // holds the encoded document and is readable by its owner only.
  EXPECT_EQ(file.filename().string(), first.id.description() + ".orvanefirmware");
  EXPECT_EQ(readFile(file), first.encodedDocument());
  EXPECT_EQ(orvane::testing::fileMode(file), 0600u);

  FirmwareVariant changed = first;
  changed.name = "changed";
  changed.builtCRC = 0xFFFFFFFFu;
  // Saving again under the same id replaces the file instead of adding a second variant.
  store.save(changed);
  EXPECT_EQ(store.variants(), std::vector<FirmwareVariant>{changed});

  // Foreign files stay and do not stop the listing; a valid document under
  // another name is listed but not deleted by its id.
  writeFile(root / "CustomFirmware" / "Variants" / "junk.orvanefirmware", "{not json");
  writeFile(root / "CustomFirmware" / "Variants" / "other.txt", changed.encodedDocument());
  const FirmwareVariant elsewhere = variant("elsewhere");
  writeFile(root / "CustomFirmware" / "Variants" / "renamed.orvanefirmware",
            elsewhere.encodedDocument());
  // The invalid document and the file with the wrong suffix are skipped, so only the changed
  // variant and the renamed one are listed.
  EXPECT_EQ(store.variants().size(), 2u);
  // Removal deletes only the file named by the id, so a variant stored under another file name
  // stays.
  store.remove(elsewhere.id);
  EXPECT_EQ(store.variants().size(), 2u);

  store.remove(changed.id);
  // A second removal of the same id is a no-op.
  store.remove(changed.id);
  EXPECT_EQ(store.variants(), std::vector<FirmwareVariant>{elsewhere});
  EXPECT_TRUE(
      std::filesystem::exists(root / "CustomFirmware" / "Variants" / "junk.orvanefirmware"));
}

TEST(FileFirmwareVariantStore, FailuresAreStorageErrors) {
  TemporaryDirectory root;
  writeFile(root / "blocker", "a file where the folder should be");
  // The store's folder would have to sit under a regular file, so save cannot create it.
  FileFirmwareVariantStore store(root / "blocker" / "Variants", Diagnostics::disabled());
  EXPECT_THROW(store.save(variant("x")), OrvaneError);
  FileFirmwareVariantStore listing(root / "blocker", Diagnostics::disabled());
  // A missing folder lists as empty, but a path that is a regular file fails with ENOTDIR.
  try {
    listing.variants();
    ADD_FAILURE();
  } catch (const OrvaneError& error) {
    EXPECT_EQ(error, OrvaneError::storage(fileErrorText(ENOTDIR)));
  }
}

// MARK: Flash history

TEST(FileFirmwareFlashLog, KeepsTheNewestRecordsUpToItsLimit) {
  TemporaryDirectory root;
  const auto file = root / "CustomFirmware" / "flash-history.json";
  // A log that keeps at most 3 records, newest first.
  FileFirmwareFlashLog log(file, 3, Diagnostics::disabled());
  EXPECT_TRUE(log.records().empty());

  log.append(record(1, 10s));
  // The file is made on the first append, readable by its owner only.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(orvane::testing::fileMode(file), 0600u);
  log.append(record(2, 30s));
  log.append(record(3, 20s));
  // Records are ordered by their time, not by when they were appended: 30s, 20s, then 10s.
  EXPECT_EQ(numbersOf(log.records()), (std::vector<int>{2, 3, 1}));
  // When two records have the same time, the one appended later comes first. With 4 records
  // against a limit of 3, the oldest, number 1, is trimmed.
  log.append(record(4, 20s));  // same date as 3: placed before it; 1 drops out
  EXPECT_EQ(numbersOf(log.records()), (std::vector<int>{2, 4, 3}));
  const std::string before = readFile(file);
  // At the limit, a record older than every kept one is trimmed at once, so the file's content
  // stays the same.
  log.append(record(5, 0s));  // older than all, at the limit: itself dropped
  EXPECT_EQ(numbersOf(log.records()), (std::vector<int>{2, 4, 3}));
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(log.records()[0], record(2, 30s));
}

TEST(FileFirmwareFlashLog, ReadsFilesInAnyOrderAndReplacesCorruptOnes) {
  TemporaryDirectory root;
  const auto file = root / "flash-history.json";
  FirmwareFlashRecord named = record(1, 10s);
  named.variantID = UUID::random();
  named.variantName = "a/b";
  // The file is written oldest first; reading sorts it newest first.
  writeFile(file, writeJson(Json(std::vector<FirmwareFlashRecord>{named, record(2, 20s)})));
  FileFirmwareFlashLog log(file, 200, Diagnostics::disabled());
  EXPECT_EQ(numbersOf(log.records()), (std::vector<int>{2, 1}));
  // Record 3 at 15s falls between 2 and 1, so the named record moves to index 2. Its variant id
  // and name survive the rewrite.
  log.append(record(3, 15s));
  // The JSON writer escapes '/', so the name is stored as "a\/b".
  EXPECT_NE(readFile(file).find("a\\/b"), std::string::npos);
  EXPECT_EQ(log.records()[2], named);

  // Empty, truncated, non-array and malformed-record files all read as no records. The next append
  // then replaces the file with just the new record, with no error raised.
  for (const std::string corrupt : {"", "{", "{}", "[{\"id\": 1}]"}) {
    writeFile(file, corrupt);
    EXPECT_TRUE(log.records().empty()) << corrupt;
    log.append(record(9, 1s));
    EXPECT_EQ(numbersOf(log.records()), std::vector<int>{9});
  }
}

TEST(FileFirmwareFlashLog, LimitZeroAndFailures) {
  TemporaryDirectory root;
  // With a limit of 0, every record is trimmed, so the file holds an empty array.
  FileFirmwareFlashLog empty(root / "h.json", 0, Diagnostics::disabled());
  empty.append(record(1, 1s));
  EXPECT_EQ(readFile(root / "h.json"), "[]");

  // A folder in place of the file cannot be read: nothing is written.
  std::filesystem::create_directories(root / "dir.json");
  // A folder at the file path makes both reading and appending throw; the append does not
  // overwrite what it cannot read.
  FileFirmwareFlashLog unreadable(root / "dir.json", 200, Diagnostics::disabled());
  EXPECT_THROW(unreadable.records(), OrvaneError);
  EXPECT_THROW(unreadable.append(record(1, 1s)), OrvaneError);

  writeFile(root / "blocker", "x");
  // The parent path is a regular file, so the append cannot create its file.
  FileFirmwareFlashLog unwritable(root / "blocker" / "h.json", 200, Diagnostics::disabled());
  EXPECT_THROW(unwritable.append(record(1, 1s)), OrvaneError);
}
