#include "OrvaneAdapters/System/JsonFilePreferences.hpp"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/FileErrorText.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvanePosix/AtomicFile.hpp"
#include "OrvanePosix/Files.hpp"

namespace orvane {

namespace {

// Where a change is written: the file itself or, when the file is a symbolic
// link (dotfile managers make it one), the file that the link leads to,
// replaced in place so that the link stays a link. A link that leads nowhere
// is refused rather than followed: creating its target would write wherever
// it points.
std::filesystem::path writtenFile(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
  std::error_code error;
  auto target = std::filesystem::canonical(file, error);
  if (error) throw std::system_error(error.value(), std::generic_category(), file.string());
  return target;
}

Json objectOf(const std::string& data) {
  try {
    Json parsed = parseJson(data);
    if (parsed.is_object()) return parsed;
  } catch (const JsonDecodingError&) {
  }
  return Json::object();
}

}  // namespace

JsonFilePreferences::JsonFilePreferences(std::filesystem::path directory, std::string domain,
                                         ReplaceableFileLock::Wait lockWait)
    : directory_(std::move(directory)), domain_(std::move(domain)), lockWait_(lockWait) {
  if (domain_.empty() || domain_.front() == '.' || domain_.find('/') != std::string::npos ||
      domain_.find('\0') != std::string::npos) {
    throw std::invalid_argument("preferences domain must be a plain file name");
  }
  file_ = directory_ / (domain_ + ".json");
}

Json JsonFilePreferences::values() const {
  try {
    return objectOf(readRegularFile(file_, kFileLimit));
  } catch (const std::system_error&) {
    return Json::object();
  }
}

std::optional<Json> JsonFilePreferences::value(std::string_view key) const {
  const Json all = values();
  const auto found = all.find(key);
  if (found == all.end()) return std::nullopt;
  return *found;
}

template <class Change>
void JsonFilePreferences::update(Change&& change) {
  const std::string path = file_.string();
  std::filesystem::path target;
  std::optional<ReplaceableFileLock> lock;
  try {
    createDirectories(directory_, kPrivateDirectoryMode);
    target = writtenFile(file_);
    lock = ReplaceableFileLock::acquire(target, kPrivateFileMode, lockWait_);
  } catch (const std::system_error& error) {
    throw OrvaneError::storage("无法写入 " + path + "：" + fileErrorText(error.code().value()));
  }
  if (!lock) throw OrvaneError::storage("无法锁定 " + path);
  Json object = Json::object();
  try {
    object = objectOf(readRegularFile(lock->descriptor(), kFileLimit));
  } catch (const std::system_error&) {
    // Unreadable or too large: replaced.
  }
  change(object);
  try {
    writeFileAtomically(target, writeJson(object, JsonStyle::pretty));  // 0600 or kept
  } catch (const std::system_error& error) {
    throw OrvaneError::storage("无法写入 " + path + "：" + fileErrorText(error.code().value()));
  }
}

void JsonFilePreferences::setValue(std::string_view key, Json value) {
  update([&](Json& object) { object[std::string(key)] = std::move(value); });
}

void JsonFilePreferences::removeValue(std::string_view key) {
  update([&](Json& object) { object.erase(std::string(key)); });
}

}  // namespace orvane
