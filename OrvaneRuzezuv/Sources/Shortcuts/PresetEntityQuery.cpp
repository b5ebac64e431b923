/*
 * Each query loads every preset afresh through loadEntities() and then filters that list, so
 * results always keep the store's order.
 */
#include "Shortcuts/PresetEntityQuery.hpp"

#include <algorithm>

#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "Shortcuts/IntentFailure.hpp"

namespace orvane {

std::vector<PresetEntity> PresetEntityQuery::loadEntities() const {
  // The origin scope tags diagnostics raised while loading as automation. Errors leave through
  // applyingIntentErrorRule.
  return applyingIntentErrorRule([&] {
    TaskContext::OriginScope origin(DiagnosticOrigin::automation);
    std::vector<PresetEntity> result;
    for (const auto& preset : automation_.get().presets()) {
      result.push_back(PresetEntity::from(preset));
    }
    return result;
  });
}

std::vector<PresetEntity> PresetEntityQuery::allEntities() const { return loadEntities(); }

std::vector<PresetEntity> PresetEntityQuery::entities(const std::vector<UUID>& identifiers) const {
  auto result = loadEntities();
  // Filters the loaded list instead of looking up each identifier. Repeated identifiers therefore
  // yield one entity, unknown ones yield nothing, and an empty list yields an empty result.
  std::erase_if(result, [&](const PresetEntity& entity) {
    return std::find(identifiers.begin(), identifiers.end(), entity.id) == identifiers.end();
  });
  return result;
}

std::vector<PresetEntity> PresetEntityQuery::entities(std::string_view matching) const {
  auto result = loadEntities();
  std::erase_if(result, [&](const PresetEntity& entity) {
    return !unicode::standardContains(entity.name, matching);
  });
  return result;
}

}  // namespace orvane
