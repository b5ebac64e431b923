/*
 * Tests two layers. JsonFilePreferences keeps one domain's settings as a single JSON object in the
 * file domain + ".json" inside a directory. SharedAutomationPreferences reads and writes per-entry
 * automation switches through it. The switch tests check the defaults (enabled when absent or
 * unreadable), how stored JSON values read as switches, and that another process's change shows on
 * the next read. They also check that a switch which cannot be stored keeps its default. The file
 * tests cover keeping other keys and the existing mode, replacing non-object content, lock
 * timeouts, writing through symbolic links, refusing a dangling link, and domain validation.
 */
#include "OrvaneAdapters/System/SharedAutomationPreferences.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using testing::PeerProcess;
using testing::TemporaryDirectory;

constexpr const char* kDomain = "com.orvane.OrvaneRuzezuv";

SharedAutomationPreferences preferencesIn(const std::filesystem::path& directory,
                                          const std::string& domain = kDomain) {
  // Each call builds a fresh JsonFilePreferences for the domain, which defaults to kDomain.
  return SharedAutomationPreferences(JsonFilePreferences(directory, domain));
}

TEST(SharedAutomationPreferences, FreshDomainEnablesBothEntriesAndWritesNothing) {
  TemporaryDirectory temporary;
  auto preferences = preferencesIn(temporary / "config" / "OrvaneRuzezuv");
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::commandLine));
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::mcp));
  // Reading a domain that has no file enables every entry and does not create the configuration
  // directory.
  EXPECT_FALSE(std::filesystem::exists(temporary / "config"));
}

TEST(SharedAutomationPreferences, StoredValuesReadAsSwitches) {
  struct Case {
    const char* stored;
    bool enabled;
  };
  // false, 0 and 0.0 read as disabled. true and any other number (for example 2) read as enabled.
  // Strings, null and arrays are not switches and fall back to enabled.
  const Case cases[] = {
      {"false", false}, {"true", true}, {"0", false},     {"1", true},    {"0.0", false},
      {"1.0", true},    {"2", true},    {"\"no\"", true}, {"null", true}, {"[]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TemporaryDirectory temporary;
    testing::writeFile(temporary / "com.orvane.OrvaneRuzezuv.json",
                       std::string(R"({"automation.mcpEnabled":)") + c.stored + "}");
    auto preferences = preferencesIn(temporary.path());
    EXPECT_EQ(preferences.isEnabled(AutomationEntry::mcp), c.enabled);
    EXPECT_TRUE(preferences.isEnabled(AutomationEntry::commandLine));
  }
}

TEST(SharedAutomationPreferences, UnreadableDomainFileEnablesEverything) {
  // Empty, truncated, array and bare-boolean contents all fail to yield an object, so the switch
  // reads as enabled.
  for (const char* content : {"", "{", "[false]", "false"}) {
    SCOPED_TRACE(content);
    TemporaryDirectory temporary;
    testing::writeFile(temporary / "com.orvane.OrvaneRuzezuv.json", content);
    EXPECT_TRUE(preferencesIn(temporary.path()).isEnabled(AutomationEntry::mcp));
  }
}

TEST(SharedAutomationPreferencesAcrossProcesses, SwitchSetInOneProcessIsReadInTheOther) {
  TemporaryDirectory temporary;
  const auto directory = temporary / "config" / "OrvaneRuzezuv";
  auto reader = preferencesIn(directory);
  ASSERT_TRUE(reader.isEnabled(AutomationEntry::mcp));
  // The writer runs in a separate process, and wait returns its exit status.
  PeerProcess writer([&](PeerProcess&) {
    preferencesIn(directory).setEnabled(AutomationEntry::mcp, false);
    return 0;
  });
  ASSERT_EQ(writer.wait(), 0);
  // The reader was built before the change yet sees it, so isEnabled does not reuse values from an
  // earlier read.
  EXPECT_FALSE(reader.isEnabled(AutomationEntry::mcp));
  EXPECT_TRUE(reader.isEnabled(AutomationEntry::commandLine));
  reader.setEnabled(AutomationEntry::mcp, true);
  // The reverse direction: a freshly built instance reads the value this process just wrote.
  EXPECT_TRUE(preferencesIn(directory).isEnabled(AutomationEntry::mcp));
}

TEST(SharedAutomationPreferences, SimulatedDomainKeepsItsOwnSwitches) {
  TemporaryDirectory temporary;
  auto real = preferencesIn(temporary.path());
  // The ".simulation" suffix names a different file, so its switches never mix with the real
  // domain's.
  auto simulated = preferencesIn(temporary.path(), std::string(kDomain) + ".simulation");
  simulated.setEnabled(AutomationEntry::commandLine, false);
  EXPECT_TRUE(real.isEnabled(AutomationEntry::commandLine));
  EXPECT_FALSE(simulated.isEnabled(AutomationEntry::commandLine));
}

TEST(SharedAutomationPreferences, SwitchThatCannotBeStoredIsDroppedSilently) {
  TemporaryDirectory temporary;
  testing::writeFile(temporary / "file", "");
  // The directory cannot be created below a regular file. setEnabled swallows the storage error,
  // and the next read returns the default true.
  auto preferences = preferencesIn(temporary / "file" / "OrvaneRuzezuv");
  preferences.setEnabled(AutomationEntry::mcp, false);
  EXPECT_TRUE(preferences.isEnabled(AutomationEntry::mcp));
}

TEST(JsonFilePreferences, ChangesKeepOtherKeysTheFilesModeAndAPrivateDirectory) {
  TemporaryDirectory temporary;
  const auto directory = temporary / "config" / "OrvaneRuzezuv";
  JsonFilePreferences preferences(directory, kDomain);
  preferences.setValue("appearance", "dark");
  preferences.setValue("automation.mcpEnabled", false);
  EXPECT_EQ(testing::fileMode(directory), 0700u);
  EXPECT_EQ(testing::fileMode(preferences.file()), 0600u);
  // The mode is widened between writes; the later remove keeps 0640, so rewriting keeps the file's
  // existing mode instead of resetting it.
  std::filesystem::permissions(preferences.file(), std::filesystem::perms(0640));
  preferences.removeValue("appearance");
  // Removing a key that is not present is not an error.
  preferences.removeValue("missing");
  EXPECT_EQ(preferences.values(), (Json{{"automation.mcpEnabled", false}}));
  EXPECT_EQ(preferences.value("automation.mcpEnabled"), Json(false));
  EXPECT_EQ(preferences.value("appearance"), std::nullopt);
  EXPECT_EQ(testing::fileMode(preferences.file()), 0640u);
  EXPECT_EQ(preferences.file(), directory / "com.orvane.OrvaneRuzezuv.json");
}

TEST(JsonFilePreferences, FileThatIsNotAnObjectIsReplacedOnTheNextChange) {
  TemporaryDirectory temporary;
  JsonFilePreferences preferences(temporary.path(), kDomain);
  testing::writeFile(preferences.file(), "[1, 2, 3]");
  // Non-object content reads as an empty object, and the next change writes a new object holding
  // only the new key.
  EXPECT_EQ(preferences.values(), Json::object());
  preferences.setValue("key", 1);
  EXPECT_EQ(preferences.values(), (Json{{"key", 1}}));
}

TEST(JsonFilePreferences, LockHeldBeyondTheWaitLimitFailsAChange) {
  TemporaryDirectory temporary;
  // Both durations are set tiny, so a lock held elsewhere makes the change fail almost at once.
  JsonFilePreferences preferences(temporary.path(), kDomain,
                                  {std::chrono::nanoseconds(0), std::chrono::milliseconds(1)});
  testing::ForeignFileLock holder(preferences.file());
  try {
    preferences.setValue("key", 1);
    FAIL() << "stored";
  } catch (const OrvaneError& error) {
    // The expected text is the lock-failure prefix followed by the file's path.
    EXPECT_EQ(error, OrvaneError::storage("无法锁定 " + preferences.file().string()));
  }
}

TEST(JsonFilePreferences, ALinkedFileIsWrittenAtItsTargetAndStaysALink) {
  // A dotfile manager's layout: the file is a relative link into a repository.
  TemporaryDirectory temporary;
  const auto directory = temporary / "config" / "OrvaneRuzezuv";
  const auto target = temporary / "dotfiles" / "orvane.json";
  std::filesystem::create_directories(directory);
  std::filesystem::create_directories(target.parent_path());
  testing::writeFile(target, R"({"kept": 1})");
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  JsonFilePreferences preferences(directory, kDomain);
  const std::filesystem::path link = "../../dotfiles/orvane.json";
  // The link sits in temporary/config/<dir>, so "../../" climbs to temporary and then reaches
  // dotfiles/orvane.json.
  std::filesystem::create_symlink(link, preferences.file());

  preferences.setValue("showBatteryInMenuBar", false);
  // A switch written through the same preferences also lands in the link's target.
  SharedAutomationPreferences(preferences).setEnabled(AutomationEntry::mcp, false);

  EXPECT_TRUE(std::filesystem::is_symlink(preferences.file()));
  EXPECT_EQ(std::filesystem::read_symlink(preferences.file()), link);
  // The key already in the target survives next to both new keys.
  EXPECT_EQ(parseJson(testing::readFile(target)),
            (Json{{"kept", 1}, {"showBatteryInMenuBar", false}, {"automation.mcpEnabled", false}}));
  EXPECT_EQ(testing::fileMode(target), 0640u);
  EXPECT_EQ(JsonFilePreferences(directory, kDomain).value("showBatteryInMenuBar"), Json(false));
  // No temporary file is left beside the link or the target.
  for (const auto& folder : {directory, target.parent_path()}) {
    // Each folder holds only its one original entry, the link or the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << folder;
  }
}

TEST(JsonFilePreferences, ADanglingLinkFailsAChangeAndIsNotFollowed) {
  TemporaryDirectory temporary;
  JsonFilePreferences preferences(temporary.path(), kDomain);
  const auto target = temporary / "elsewhere" / "missing.json";
  std::filesystem::create_symlink(target, preferences.file());
  // The expected text is the write-failure prefix, the link's path, a separator and the ENOENT
  // text.
  EXPECT_EQ(testing::thrownError<OrvaneError>([&] { preferences.setValue("key", 1); }),
            OrvaneError::storage("无法写入 " + preferences.file().string() + "：" +
                                 fileErrorText(ENOENT)));
  EXPECT_TRUE(std::filesystem::is_symlink(preferences.file()));
  // The missing target's parent is not created, so the change did not follow the link to build a
  // path.
  EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
}

TEST(JsonFilePreferences, DomainMustBeAPlainFileName) {
  // A name starting with a dot is rejected here, as are an empty name, ".." and a name with a
  // slash.
  for (const char* domain : {"", ".hidden", "..", "a/b"}) {
    EXPECT_THROW(JsonFilePreferences("/tmp", domain), std::invalid_argument) << domain;
  }
}

}  // namespace
}  // namespace orvane
