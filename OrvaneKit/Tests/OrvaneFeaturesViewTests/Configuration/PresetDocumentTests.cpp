// Preset files written and read back through real files.

#include "OrvaneFeatures/Configuration/Views/PresetDocument.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Support/Result.hpp"

namespace orvane {
namespace {

// The id, creation time and settings are fixed, so two samples with the same name and product ID
// are equal and write the same bytes. The time, 1767323045789 ms, has 789 ms beyond a whole
// second.
ProfilePreset sample(std::string name, std::optional<std::uint16_t> productID) {
  ProfileSettings settings;
  settings.effect = 8;
  settings.brightness = 3;
  settings.speed = 1;
  settings.randomColor = true;
  settings.color = LEDColor{0x12, 0x34, 0x56};
  settings.sleepSeconds = 120;
  settings.deepSleepMinutes = 0;
  return ProfilePreset(
      *UUID::parse("6C1A6F0E-1111-4222-8333-944455556666"), std::move(name),
      std::chrono::system_clock::time_point{std::chrono::milliseconds{1767323045789}}, productID,
      settings);
}

class PresetDocumentTest : public ::testing::Test {
 protected:
  // Each name resolves inside the fixture's temporary directory, which QTemporaryDir deletes with
  // its contents when the test ends.
  std::filesystem::path file(const char* name) const {
    return std::filesystem::path(directory.path().toStdString()) / name;
  }
  void put(const std::filesystem::path& path, const std::string& contents) const {
    // Binary mode writes the contents byte for byte, with no newline translation. Empty contents
    // still create an empty file.
    std::ofstream(path, std::ios::binary) << contents;
  }
  QTemporaryDir directory;
};

TEST_F(PresetDocumentTest, APresetReadsBackAsItWasWrittenToWholeSeconds) {
  // One pass with a product ID and one without. Both write to the same path, so the second
  // overwrites the first.
  for (const auto productID :
       {std::optional<std::uint16_t>(0x01E2), std::optional<std::uint16_t>()}) {
    SCOPED_TRACE(productID ? "with a product ID" : "without a product ID");
    const ProfilePreset preset = sample("夜间 \"蓝光\" / 1", productID);
    const auto path = file("preset.orvaneprofile");
    PresetDocument{preset}.write(path);
    const ProfilePreset read = PresetDocument::read(path).preset;
    EXPECT_EQ(read, preset);
    EXPECT_EQ(read.productID, productID);
    // Only whole seconds survive in the file: 1767323045789 ms reads back as 1767323045 s.
    EXPECT_EQ(read.createdAt.time_since_epoch(), std::chrono::seconds{1767323045});
  }
  // The file is the pretty, key-sorted JSON with "/" escaped.
  std::ifstream in(file("preset.orvaneprofile"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, sample("夜间 \"蓝光\" / 1", std::nullopt).fileData());
  // The "/" in the name is written as "\/".
  EXPECT_NE(text.find("\\/"), std::string::npos);
  EXPECT_EQ(text.find("productID"), std::string::npos);
}

TEST_F(PresetDocumentTest, APlainJsonFileHoldingAPresetReadsLikeAPresetFile) {
  put(file("shared.json"), sample("分享", 0x01E2).fileData());
  EXPECT_EQ(PresetDocument::read(file("shared.json")).preset.name, "分享");
}

TEST_F(PresetDocumentTest, WhatIsNotAPresetFailsWithTheMatchingError) {
  struct Case {
    const char* name;
    std::string contents;
  };
  const std::vector<Case> cases{{"empty", ""},
                                {"an object of another shape", R"({"name": "x"})"},
                                {"an array", "[1, 2]"},
                                {"a date not in ISO 8601", [] {
                                   // The sample's fileData holds its 20-character ISO 8601
                                   // timestamp. Replacing the "T" and dropping the "Z" leaves a
                                   // date the reader must refuse.
                                   std::string text = sample("x", 1).fileData();
                                   text.replace(text.find("2026-01-02T03:04:05Z"), 20,
                                                "2026-01-02 03:04:05");
                                   return text;
                                 }()}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    put(file("bad.orvaneprofile"), test.contents);
    // Every case must throw an OrvaneError whose message is the preset-format one.
    try {
      PresetDocument::read(file("bad.orvaneprofile"));
      ADD_FAILURE() << "read";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(Error(error).userFacingMessage(), "预设格式错误：无法解析预设文件");
    }
  }
  // A directory has no contents to decode.
  std::filesystem::create_directory(file("folder.orvaneprofile"));
  // A directory raises CorruptFileError in particular, while a missing file is only required to
  // raise some OrvaneError.
  EXPECT_THROW(PresetDocument::read(file("folder.orvaneprofile")), CorruptFileError);
  EXPECT_THROW(PresetDocument::read(file("missing.orvaneprofile")), OrvaneError);
}

TEST_F(PresetDocumentTest, FileFailuresAreWordedInChinese) {
  // A sparse file above the size cap: refused before anything is read.
  std::filesystem::resize_file(
      [&] {
        put(file("huge.orvaneprofile"), "");
        return file("huge.orvaneprofile");
      }(),
      PresetDocument::kFileLimit + 1);
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::string message;
  };
  const std::vector<Case> cases{
      {"reading a file above the cap", [&] { PresetDocument::read(file("huge.orvaneprofile")); },
       "读写本地文件失败：文件过大"},
      {"reading a missing file", [&] { PresetDocument::read(file("missing.orvaneprofile")); },
       "读写本地文件失败：文件或文件夹不存在"},
      {"writing into a missing folder",
       [&] { PresetDocument{sample("x", 1)}.write(file("missing") / "x.orvaneprofile"); },
       "读写本地文件失败：文件或文件夹不存在"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      test.operation();
      ADD_FAILURE() << "succeeded";
    } catch (const OrvaneError& error) {
      EXPECT_EQ(Error(error).userFacingMessage(), test.message);
    }
  }
}

TEST_F(PresetDocumentTest, AFailedWriteLeavesNoFile) {
  const auto path = file("missing") / "preset.orvaneprofile";
  // A write into a missing folder throws and leaves nothing at the target path.
  EXPECT_THROW(PresetDocument{sample("x", 1)}.write(path), OrvaneError);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Replacing an existing file leaves no temporary file beside it.
  const auto target = file("again.orvaneprofile");
  // The second write replaces the first, and reading back gives the second name.
  PresetDocument{sample("一", 1)}.write(target);
  PresetDocument{sample("二", 1)}.write(target);
  EXPECT_EQ(PresetDocument::read(target).preset.name, "二");
  // Only again.orvaneprofile may remain. The missing folder was never created, and no temporary
  // file is left beside the target.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(directory.path().toStdString())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(PresetDocumentName, KeepsTheExportInTheChosenFolderAndVisible) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Path separators, leading dots, tabs, newlines, DEL and the C1 control U+0085 (bytes C2 85) are
  // removed. ".." and the empty name fall back to one default name. An inner dot, as in "v1.2", is
  // kept.
  const std::vector<Case> cases{
      {"夜间蓝光", "夜间蓝光.orvaneprofile"},
      {"../../etc/passwd", "etcpasswd.orvaneprofile"},
      {".hidden", "hidden.orvaneprofile"},
      {"a\\b\tc\nd\x7F", "abcd.orvaneprofile"},
      {"x\xC2\x85y", "xy.orvaneprofile"},
      {"..", "预设.orvaneprofile"},
      {"", "预设.orvaneprofile"},
      {"v1.2 预设", "v1.2 预设.orvaneprofile"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(PresetDocument{sample(test.name, 1)}.proposedFileName(), test.expected) << test.name;
  }
  // A long name is cut on a character boundary to what a file system takes.
  std::string longName;
  // 200 copies of a character that is 3 bytes in UTF-8 make a 600-byte name. The proposal stays
  // within 255 bytes and keeps the 14-byte extension, and a stem length divisible by 3 shows no
  // character was split.
  for (int index = 0; index < 200; ++index) longName += "灯";
  const std::string proposed = PresetDocument{sample(longName, 1)}.proposedFileName();
  EXPECT_LE(proposed.size(), 255u);
  EXPECT_EQ(proposed.substr(proposed.size() - 14), ".orvaneprofile");
  EXPECT_EQ((proposed.size() - 14) % 3, 0u);
}

}  // namespace
}  // namespace orvane
