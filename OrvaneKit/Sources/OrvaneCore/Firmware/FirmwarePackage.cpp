/*
 * Gives a package its display name according to the kind of its source, and lists the reasons its
 * image does not fit a keyboard. A local file's name comes from a helper that strips the folders
 * and any trailing slashes.
 */
#include "OrvaneCore/Firmware/FirmwarePackage.hpp"

#include <string_view>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Support/Overloaded.hpp"

namespace orvane {

namespace {

// The last component of a path or file URL; trailing slashes do not count,
// and the root stays "/".
std::string lastPathComponent(std::string_view path) {
  if (path.empty()) return {};
  // Trailing slashes are dropped first, so "a/b/" gives "b". A path made only of slashes, such as
  // "//", leaves npos and yields the root.
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string_view::npos) return "/";
  path = path.substr(0, end + 1);
  std::size_t slash = path.rfind('/');
  // With no slash left, the whole text is the name, e.g. "fw.bin" stays "fw.bin"; otherwise the
  // name is what follows the last slash.
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string FirmwarePackage::displayName() const {
  return std::visit(Overloaded{[](const Source::Catalog& c) { return c.release.name(); },
                               [](const Source::LocalFile& f) { return lastPathComponent(f.url); },
                               [](const Source::CustomBuild& b) { return b.name; }},
                    source.value);
}

std::vector<FirmwareIncompatibility> FirmwarePackage::incompatibilities(
    const KeyboardSummary& keyboard) const {
  std::vector<FirmwareIncompatibility> reasons;
  // The two checks are independent, so one package can report a target mismatch and a missing
  // interface together, in that order.
  if (image.vendorID != keyboard.id.vendorID || image.productID != keyboard.id.productID) {
    reasons.push_back(FirmwareIncompatibility::targetMismatch(
        image.vendorID, image.productID, keyboard.id.vendorID, keyboard.id.productID));
  }
  if (!keyboard.exposes(image.usagePage)) {
    reasons.push_back(FirmwareIncompatibility::missingOTAInterface(image.usagePage));
  }
  return reasons;
}

}  // namespace orvane
