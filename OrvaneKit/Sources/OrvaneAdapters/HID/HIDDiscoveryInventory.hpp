#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "OrvaneCore/Domain/KeyboardSummary.hpp"

namespace orvane {

// What discovery knows of every matched HID interface, one entry per
// interface under a key of the owner's choice (the hidraw service keys by the
// node's sysfs path). Each entry's summary carries the keyboard identity and
// the descriptive texts read from that interface, and exactly that one
// interface. keyboards() groups the entries into keyboards.
template <class Key>
struct HIDDiscoveryInventory {
  std::unordered_map<Key, KeyboardSummary> entries;

  // One summary per keyboard identity: its interfaces ascending by registry
  // ID, its texts from the first interface that names a transport (else the
  // first interface), sorted by the identity's text form.
  std::vector<KeyboardSummary> keyboards() const {
    std::unordered_map<KeyboardID, std::vector<const KeyboardSummary*>> groups;
    for (const auto& [key, summary] : entries) groups[summary.id].push_back(&summary);

    const auto firstInterface = [](const KeyboardSummary* summary) -> std::uint64_t {
      return summary->interfaces.empty() ? 0 : summary->interfaces.front().id;
    };
    std::vector<KeyboardSummary> result;
    result.reserve(groups.size());
    for (auto& [id, group] : groups) {
      std::stable_sort(group.begin(), group.end(), [&](const auto* a, const auto* b) {
        return firstInterface(a) < firstInterface(b);
      });
      const KeyboardSummary* representative = group.front();
      for (const auto* summary : group) {
        if (!summary->transport.empty() && summary->transport != "?") {
          representative = summary;
          break;
        }
      }
      KeyboardSummary merged;
      merged.id = id;
      merged.product = representative->product;
      merged.manufacturer = representative->manufacturer;
      merged.serialNumber = representative->serialNumber;
      merged.releaseNumber = representative->releaseNumber;
      merged.transport = representative->transport == "?" ? "" : representative->transport;
      for (const auto* summary : group) {
        merged.interfaces.insert(merged.interfaces.end(), summary->interfaces.begin(),
                                 summary->interfaces.end());
      }
      result.push_back(std::move(merged));
    }
    std::sort(result.begin(), result.end(),
              [](const auto& a, const auto& b) { return a.id.description() < b.id.description(); });
    return result;
  }
};

}  // namespace orvane
