#pragma once

#include <string_view>
#include <vector>

#include "OrvaneCore/Support/UUID.hpp"
#include "Shortcuts/PresetEntity.hpp"
#include "Shortcuts/ShortcutDependencyManager.hpp"

namespace orvane {

// Lists, finds and searches the saved presets that a preset parameter
// offers (every preset is a suggestion). Each call loads the presets afresh
// through the registered keyboard automation, with the diagnostics origin
// `automation`; a failure leaves as IntentFailure, a cancellation as
// CancellationError.
class PresetEntityQuery {
 public:
  explicit PresetEntityQuery(AutomationDependency automation)
      : automation_(std::move(automation)) {}

  // Every preset, in the store's order.
  std::vector<PresetEntity> allEntities() const;
  // The presets whose identifier is among `identifiers`, in the store's
  // order; unknown identifiers are dropped and none is repeated.
  std::vector<PresetEntity> entities(const std::vector<UUID>& identifiers) const;
  // The presets whose name contains `text`, ignoring case and diacritics, in
  // the store's order.
  std::vector<PresetEntity> entities(std::string_view matching) const;

 private:
  std::vector<PresetEntity> loadEntities() const;

  AutomationDependency automation_;
};

}  // namespace orvane
