#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneAdapters/Support/ReplaceableFileLock.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// One preferences domain of the application (the role of the original
// platform's application preferences): a JSON object of keys and values in
// "<domain>.json" under the preferences directory ($XDG_CONFIG_HOME/
// OrvaneRuzezuv, chosen by the caller).
//
// Both programs read the file afresh on every call, so a change made by one
// is seen by the other at its next read. A change reads, edits and replaces
// the file atomically under an exclusive flock of the file (created 0600, its
// mode kept), so two writers of different keys never lose each other's
// change. When the file is a symbolic link, the file it leads to is locked
// and replaced in place (its temporary beside it), and the link stays; a
// dangling link is not followed and fails the change. A plain value holding
// only its configuration; thread-safe.
class JsonFilePreferences {
 public:
  // The largest preferences file that is read; a larger one reads as empty.
  static constexpr std::size_t kFileLimit = 1 << 20;

  // `domain` must be a plain file-name component (throws
  // std::invalid_argument otherwise). Touches nothing on disk.
  JsonFilePreferences(std::filesystem::path directory, std::string domain,
                      ReplaceableFileLock::Wait lockWait = {});

  // The whole domain; an empty object when the file is missing, unreadable
  // or not a JSON object.
  Json values() const;
  // One key's value; absent when the key or the domain is.
  std::optional<Json> value(std::string_view key) const;

  // Sets one key, keeping the others. A file that is not a JSON object is
  // replaced. Throws OrvaneError::storage ("无法写入 <path>：<reason>", or
  // "无法锁定 <path>" when the wait limit passes).
  void setValue(std::string_view key, Json value);
  // Removes one key; nothing happens when it is not there.
  void removeValue(std::string_view key);

  const std::filesystem::path& file() const { return file_; }
  const std::string& domain() const { return domain_; }

 private:
  // Applies `change` to the current object under the lock and stores the result.
  template <class Change>
  void update(Change&& change);

  std::filesystem::path directory_;
  std::string domain_;
  std::filesystem::path file_;
  ReplaceableFileLock::Wait lockWait_;
};

}  // namespace orvane
