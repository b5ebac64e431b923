// The flash-history file ("flash-history.json"), read by the file-backed
// flash log. The input is the file's content; the log reads it from a
// private temporary folder. A file it cannot decode reads as an empty
// history.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzInput.hpp"
#include "OrvaneAdapters/CustomFirmware/FileFirmwareFlashLog.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

using namespace orvane;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// In memory where there is one: a file rewritten many thousand times a
// second must not reach a disk.
std::filesystem::path memoryBase() {
  std::error_code error;
  return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const testing::TemporaryDirectory folder(memoryBase());
  static FileFirmwareFlashLog log(folder / "flash-history.json",
                                  FileFirmwareFlashLog::kDefaultLimit, Diagnostics::disabled());
  {
    // A new file each time: rewriting one in place makes some file systems
    // flush it.
    std::filesystem::remove(log.file());
    std::ofstream file(log.file(), std::ios::binary);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(file.good());
  }
  const auto records = log.records();
  for (std::size_t i = 1; i < records.size(); ++i) require(records[i - 1].date >= records[i].date);
  // The log writes the history back as it read it; that must read the same.
  const std::string written = writeJson(Json(records), JsonStyle::pretty, JsonSlashes::escaped);
  require(json::as<std::vector<FirmwareFlashRecord>>(parseJson(written)) == records);
  return 0;
}
