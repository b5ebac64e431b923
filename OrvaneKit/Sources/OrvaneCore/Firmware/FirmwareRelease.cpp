/*
 * Stores catalog releases with their MD5 in upper case and picks a model's newest release. Names
 * are first filtered by the model's catalog prefix followed by a numeric-only suffix, and the
 * remaining releases are compared by their hexadecimal version codes.
 */
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"

#include <algorithm>
#include <string_view>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

FirmwareRelease::FirmwareRelease(std::string name, int deviceIndex, std::string versionCode,
                                 std::string versionName, std::string downloadURL, std::string md5,
                                 bool isForced)
    : name_(std::move(name)),
      deviceIndex_(deviceIndex),
      versionCode_(std::move(versionCode)),
      versionName_(std::move(versionName)),
      downloadURL_(std::move(downloadURL)),
      md5_(std::move(md5)),
      isForced_(isForced) {
  // Only ASCII lower-case letters are changed; every other byte, including non-ASCII ones, is kept
  // as it is.
  std::transform(md5_.begin(), md5_.end(), md5_.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
}

namespace {

// Whether `name` is the prefix followed by numeric characters only (or by
// nothing): a receiver's releases carry a further word, and so do not count
// for its keyboard.
bool isCandidate(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  // The suffix is walked by Unicode character rather than by byte, so multi-byte numeric
  // characters pass; an empty suffix passes too.
  for (const std::string& character : unicode::characters(name.substr(prefix.size()))) {
    if (!unicode::isNumberCharacter(character)) return false;
  }
  return true;
}

}  // namespace

std::optional<FirmwareRelease> FirmwareRelease::latest(
    const KeyboardModel& model, const std::vector<FirmwareRelease>& releases) {
  if (!model.catalogName) return std::nullopt;
  const std::string prefix = *model.catalogName + "_";
  const FirmwareRelease* best = nullptr;
  for (const FirmwareRelease& release : releases) {
    if (!isCandidate(release.name(), prefix)) continue;
    // The first candidate is held without any comparison, even when its version code does not
    // parse.
    if (!best) {
      best = &release;
      continue;
    }
    const auto candidate = release.version();
    const auto held = best->version().value_or(FirmwareVersion{0});
    // Strict less-than keeps the earlier release on a tie. A held code that does not parse counts
    // as 0, so a held "zz" loses to a newcomer "0117", while a newcomer whose code does not parse
    // never replaces the held one.
    if (candidate && held < *candidate) best = &release;
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace orvane
