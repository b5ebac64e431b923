// What writes cut short leave in the stores' directories (a process killed
// between writing a temporary file and renaming it over the store's file): a
// store removes it when it is built, whatever the file was, so that no
// leftover of an earlier process stays for good. A temporary file that a
// live writer holds (the tool and the application share the directories)
// and the temporary files of files that are not the store's stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvaneAdapters/CustomFirmware/FileFirmwareFlashLog.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareVariantStore.hpp"
#include "OrvaneAdapters/Firmware/OrvaneFirmwareCatalog.hpp"
#include "OrvaneAdapters/System/FileProfilePresetStore.hpp"
#include "OrvaneTestSupport/ForeignFileLock.hpp"
#include "System/SystemTestSupport.hpp"

namespace orvane {
namespace {

using testing::TemporaryDirectory;

TEST(StoreLeftovers, BuildingAStoreRemovesWhatCutWritesLeft) {
  struct Case {
    const char* store;
    // The file the cut write was for, in the store's directory.
    std::string target;
    // A file of the same directory that is not the store's.
    std::string other;
    std::function<void(const std::filesystem::path& directory)> build;
  };
  const Case cases[] = {
      {"presets", UUID::random().description() + ".orvaneprofile", "notes.txt",
       [](const auto& directory) { FileProfilePresetStore(directory, Diagnostics::disabled()); }},
      {"variants", UUID::random().description() + ".orvanefirmware", "notes.txt",
       [](const auto& directory) { FileFirmwareVariantStore(directory, Diagnostics::disabled()); }},
      {"flash history", "flash-history.json", "definitions.json",
       [](const auto& directory) {
         FileFirmwareFlashLog(directory / "flash-history.json", 10, Diagnostics::disabled());
       }},
      // Packages are cached under their MD5.
      {"firmware cache", "6BC52F87864DD362F8A544451E5B7905", "notes.txt",
       [](const auto& directory) {
         OrvaneFirmwareCatalog::Session session;
         session.catalogHost = "firmware.invalid";
         OrvaneFirmwareCatalog(session, directory, Diagnostics::disabled());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    TemporaryDirectory temporary;
    const std::filesystem::path directory = temporary.path();
    const auto cut = directory / ("." + c.target + ".a1B2c3");
    const auto live = directory / ("." + c.target + ".w0rk1n");
    const auto other = directory / ("." + c.other + ".a1B2c3");
    testing::writeFile(cut, "the whole file");
    testing::writeFile(live, "half");
    testing::writeFile(other, "another file's");
    const testing::ForeignFileLock writer(live);

    c.build(directory);
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
  }
}

}  // namespace
}  // namespace orvane
