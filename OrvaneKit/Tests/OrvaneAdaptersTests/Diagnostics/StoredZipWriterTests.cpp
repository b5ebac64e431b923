/*
 * Checks StoredZipWriter, which writes uncompressed ZIP archives under a byte limit into a newly
 * created private file, checking for cancellation as it goes. Tests read header fields back at
 * fixed offsets with le16 and le32. They compare the CRC-32 with zlib and a standard check value,
 * and let Python's zipfile reader validate a written archive. errorOf turns a thrown
 * DiagnosticExportError into its case for table comparisons.
 */
#include "OrvaneAdapters/Diagnostics/StoredZipWriter.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <vector>

#include "ExportTestSupport.hpp"
#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane {
namespace {

using testing::readFile;
using testing::TemporaryDirectory;
using Entries = std::vector<StoredZipWriter::Entry>;

// Builds the value from the highest byte down, so the bytes are read little-endian. at() throws on
// a short file instead of reading past it.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int index = 3; index >= 0; --index) {
    value =
        (value << 8) | static_cast<std::uint8_t>(bytes.at(at + static_cast<std::size_t>(index)));
  }
  return value;
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    (static_cast<std::uint8_t>(bytes.at(at + 1)) << 8));
}

// The kind of error writing the archive fails with; none when it succeeds.
std::optional<DiagnosticExportError::Case> errorOf(const Entries& entries,
                                                   const std::filesystem::path& to,
                                                   std::int64_t limit) {
  const auto error = orvane::testing::thrownError<DiagnosticExportError>(
      [&] { StoredZipWriter::write(entries, to, limit); });
  if (!error) return std::nullopt;
  return error->value();
}

TEST(StoredZipWriter, EmptyArchiveIsTheEndRecordAlone) {
  TemporaryDirectory folder;
  auto path = folder / "a.zip";
  // An empty archive is just the 22-byte end record, with zero entries, zero directory size and
  // directory offset 0.
  EXPECT_EQ(StoredZipWriter::write({}, path, 1000), 22);
  auto bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 22u);
  EXPECT_EQ(le32(bytes, 0), 0x06054B50u);
  EXPECT_EQ(le16(bytes, 8), 0);
  EXPECT_EQ(le32(bytes, 12), 0u);
  EXPECT_EQ(le32(bytes, 16), 0u);
}

TEST(StoredZipWriter, OneEntryLayout) {
  TemporaryDirectory folder;
  auto path = folder / "a.zip";
  Entries entries{{"README.txt", "abc"}};
  // The 121 bytes are the local header 30 + name 10 + data 3 (43 in all), then the central record
  // 46 + name 10 (56, at offset 43), then the 22-byte end record at offset 99.
  EXPECT_EQ(StoredZipWriter::write(entries, path, 1000), 121);
  auto bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 121u);
  const std::uint32_t crc = 0x352441C2;  // CRC-32 of "abc"
  // Local header.
  EXPECT_EQ(le32(bytes, 0), 0x04034B50u);
  EXPECT_EQ(le16(bytes, 4), 20);
  // Method 0 at offset 8 means stored. The time and date fields at 10 and 12 are fixed, which lets
  // repeated writes match byte for byte.
  EXPECT_EQ(le16(bytes, 8), 0);
  EXPECT_EQ(le16(bytes, 10), 0);
  EXPECT_EQ(le16(bytes, 12), 0x0021);
  EXPECT_EQ(le32(bytes, 14), crc);
  EXPECT_EQ(le32(bytes, 18), 3u);
  EXPECT_EQ(le32(bytes, 22), 3u);
  EXPECT_EQ(le16(bytes, 26), 10);
  EXPECT_EQ(bytes.substr(30, 13), "README.txtabc");
  // Central record.
  EXPECT_EQ(le32(bytes, 43), 0x02014B50u);
  EXPECT_EQ(le32(bytes, 43 + 16), crc);
  EXPECT_EQ(le32(bytes, 43 + 42), 0u);
  EXPECT_EQ(bytes.substr(43 + 46, 10), "README.txt");
  // End record.
  EXPECT_EQ(le32(bytes, 99), 0x06054B50u);
  EXPECT_EQ(le16(bytes, 99 + 10), 1);
  EXPECT_EQ(le32(bytes, 99 + 12), 56u);
  EXPECT_EQ(le32(bytes, 99 + 16), 43u);
}

TEST(StoredZipWriter, CreatesAPrivateFileAndRefusesAnExistingOne) {
  TemporaryDirectory folder;
  auto path = folder / "a.zip";
  StoredZipWriter::write({}, path, 1000);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Writing again to the same path fails with a storage error rather than replacing the file.
  EXPECT_EQ(errorOf({}, path, 1000), DiagnosticExportError::Case::storage);
  // A link planted at the place is not followed.
  auto link = folder / "link.zip";
  std::filesystem::create_symlink(folder / "target", link);
  EXPECT_EQ(errorOf({}, link, 1000), DiagnosticExportError::Case::storage);
  EXPECT_FALSE(std::filesystem::exists(folder / "target"));
}

TEST(StoredZipWriter, Limits) {
  // "a" with 3 bytes: 30 + 1 + 3 local, 46 + 1 central, 22 end = 103 bytes.
  struct Case {
    const char* what;
    Entries entries;
    std::int64_t limit;
    bool accepted;
  };
  // The cases at 103 and 102 straddle the exact size. The remaining cases are all refused as
  // tooLarge: a slash in the name, a name beyond the 65,535-byte name field, a negative limit, a
  // limit under the 22-byte end record, and data that alone fills the limit.
  const std::vector<Case> cases = {
      {"archive ends exactly at the limit", {{"a", "xyz"}}, 103, true},
      {"one byte more than the limit", {{"a", "xyz"}}, 102, false},
      {"entry as long as the limit", {{"a", std::string(10, 'x')}}, 10, false},
      {"name with a slash", {{"logs/a.txt", "x"}}, 1000, false},
      {"name too long for its field", {{std::string(65'536, 'n'), ""}}, 1'000'000, false},
      {"negative limit", {{"a", ""}}, -1, false},
      {"limit below the end record", {}, 21, false},
  };
  for (const auto& testCase : cases) {
    // Each case gets a fresh folder, since the writer refuses an existing file.
    TemporaryDirectory folder;
    auto path = folder / "a.zip";
    if (testCase.accepted) {
      EXPECT_EQ(StoredZipWriter::write(testCase.entries, path, testCase.limit), testCase.limit)
          << testCase.what;
    } else {
      EXPECT_EQ(errorOf(testCase.entries, path, testCase.limit),
                DiagnosticExportError::Case::tooLarge)
          << testCase.what;
    }
  }
}

TEST(StoredZipWriter, RefusedArchiveEndsAfterTheLastEntryThatFitted) {
  TemporaryDirectory folder;
  auto path = folder / "a.zip";
  Entries entries{{"a", "xyz"}, {"b", std::string(100, 'y')}};
  EXPECT_EQ(errorOf(entries, path, 150), DiagnosticExportError::Case::tooLarge);
  // The first entry takes 30 + 1 + 3 = 34 bytes. The second entry's 30 + 1 + 100 more would pass
  // 150, so the file stops after the first entry with no central directory.
  EXPECT_EQ(readFile(path).size(), 34u);
}

TEST(StoredZipWriter, TooManyEntriesAreRefused) {
  TemporaryDirectory folder;
  Entries entries(65'536, StoredZipWriter::Entry{"e", ""});
  // 65,536 entries are one more than the end record's 16-bit entry count holds, so they are
  // refused despite the large limit.
  EXPECT_EQ(errorOf(entries, folder / "a.zip", 100'000'000), DiagnosticExportError::Case::tooLarge);
}

TEST(StoredZipWriter, Crc32MatchesZlibAndTheStandardValues) {
  EXPECT_EQ(StoredZipWriter::crc32(""), 0u);
  // 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(StoredZipWriter::crc32("123456789"), 0xCBF43926u);
  std::string large(200'000, '\0');
  for (std::size_t index = 0; index < large.size(); ++index)
    large[index] = static_cast<char>(index * 7);
  EXPECT_EQ(StoredZipWriter::crc32(large), ::crc32(0, reinterpret_cast<const Bytef*>(large.data()),
                                                   static_cast<uInt>(large.size())));
}

TEST(StoredZipWriter, CancellationIsCheckedPerSliceAndStopsWriting) {
  TemporaryDirectory folder;
  auto path = folder / "a.zip";
  Entries entries{{"big", std::string(10 * 65'536, 'z')}};
  // Checks: 1 before the entry, 10 while hashing, then one per slice.
  int checks = 0;
  // The 17th check cancels. One check comes before the entry and ten while hashing the ten
  // 65,536-byte slices. Five checks then let five slices be written, and the next check stops the
  // sixth.
  auto cancelAtFifthSlice = [&] { return ++checks > 1 + 10 + 5; };
  EXPECT_THROW(StoredZipWriter::write(entries, path, 100'000'000, cancelAtFifthSlice),
               CancellationError);
  // The partial file is left in place: 30-byte header, 3-byte name and five slices.
  EXPECT_EQ(readFile(path).size(), 30u + 3u + 5u * 65'536u);

  int hashingChecks = 0;
  auto cancelWhileHashing = [&] { return ++hashingChecks > 3; };
  TemporaryDirectory other;
  EXPECT_THROW(StoredZipWriter::write(entries, other / "a.zip", 100'000'000, cancelWhileHashing),
               CancellationError);
  // Cancelling while hashing leaves an empty file, because the CRC the local header needs is
  // computed before anything is written.
  EXPECT_EQ(readFile(other / "a.zip").size(), 0u);
}

TEST(StoredZipWriter, SameEntriesGiveTheSameBytesAndARealReaderAcceptsThem) {
  TemporaryDirectory folder;
  Entries entries{{"events.ndjson", ""},
                  {"metrics.json", "{\"rows\":[]}"},
                  {"big.bin", std::string(3 * 65'536 + 17, 'q')}};
  StoredZipWriter::write(entries, folder / "one.zip", 10'000'000);
  StoredZipWriter::write(entries, folder / "two.zip", 10'000'000);
  EXPECT_EQ(readFile(folder / "one.zip"), readFile(folder / "two.zip"));

  auto [listing, status] = testing::pythonZipListing(folder / "one.zip");
  EXPECT_EQ(status, 0) << listing;
  // big.bin is 3 * 65,536 + 17 = 196,625 bytes, and Python lists each entry with its stored size.
  EXPECT_EQ(listing, "events.ndjson\t0\nmetrics.json\t11\nbig.bin\t196625\n");
}

}  // namespace
}  // namespace orvane
