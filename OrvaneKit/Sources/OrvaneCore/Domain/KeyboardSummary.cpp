/*
 * Answers questions about a discovered keyboard by combining its HID interface list with its
 * catalog row, looked up by vendor and product ID. Page checks look at each interface's own usages
 * and its top-level collections. requiredModel, the vendor-interface methods and displayName find
 * the row through modelRow(), so a keyboard the catalog lacks gets an exception, false, an empty
 * list or the product string.
 */
#include "OrvaneCore/Domain/KeyboardSummary.hpp"

#include <algorithm>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

// An interface whose usages and collections are both empty never exposes any page.
bool HIDInterfaceSummary::exposes(std::uint16_t usagePage) const {
  auto onPage = [usagePage](const HIDUsage& usage) { return usage.page == usagePage; };
  return std::any_of(usages.begin(), usages.end(), onPage) ||
         std::any_of(
             collections.begin(), collections.end(),
             [&](const HIDCollectionSummary& collection) { return onPage(collection.usage); });
}

bool KeyboardSummary::exposes(std::uint16_t usagePage) const {
  return std::any_of(interfaces.begin(), interfaces.end(),
                     [usagePage](const HIDInterfaceSummary& i) { return i.exposes(usagePage); });
}

const KeyboardModel* KeyboardSummary::modelRow() const {
  return KeyboardModel::findRow(id.vendorID, id.productID);
}

// Throws instead of returning null, for callers that cannot go on without a catalog row.
const KeyboardModel& KeyboardSummary::requiredModel() const {
  const KeyboardModel* row = modelRow();
  if (row == nullptr) throw OrvaneError::unsupportedModel();
  return *row;
}

std::optional<KeyboardModel> KeyboardSummary::model() const {
  return KeyboardModel::find(id.vendorID, id.productID);
}

bool KeyboardSummary::hasVendorInterface() const {
  const KeyboardModel* row = modelRow();
  return row != nullptr && exposes(row->vendorUsagePage);
}

// Sorted so the result does not depend on the order in which discovery listed the interfaces.
std::vector<std::uint64_t> KeyboardSummary::vendorInterfaceIDs() const {
  std::vector<std::uint64_t> ids;
  const KeyboardModel* row = modelRow();
  if (row == nullptr) return ids;
  for (const auto& interface : interfaces) {
    if (interface.exposes(row->vendorUsagePage)) ids.push_back(interface.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Example: manufacturer "ABC" with base "abc K2" gives "abc K2", since the match ignores case,
// while base "K2" gives "ABC K2".
std::string KeyboardSummary::displayName() const {
  const KeyboardModel* row = modelRow();
  std::string base = row != nullptr ? row->name : product;
  if (manufacturer.empty()) return base;
  if (unicode::caseInsensitiveContains(base, manufacturer)) {
    return base;
  }
  return manufacturer + " " + base;
}

}  // namespace orvane
