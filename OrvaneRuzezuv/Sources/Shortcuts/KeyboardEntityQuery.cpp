#include "Shortcuts/KeyboardEntityQuery.hpp"

#include <exception>

namespace orvane {

std::vector<KeyboardEntity> KeyboardEntityQuery::entities(
    const std::vector<std::string>& identifiers) const {
  std::vector<KeyboardSummary> connected;
  try {
    connected = automation_.get().keyboards();
  } catch (const std::exception&) {
    // Listing is only a hint here: a saved shortcut must keep its keyboard
    // even while none can be listed.
    connected.clear();
  }
  std::vector<KeyboardEntity> result;
  for (const auto& identifier : identifiers) {
    if (auto entity = KeyboardEntity::forIdentifier(identifier, connected)) {
      result.push_back(std::move(*entity));
    }
  }
  return result;
}

std::vector<KeyboardEntity> KeyboardEntityQuery::suggestedEntities() const {
  std::vector<KeyboardEntity> result;
  for (const auto& keyboard : automation_.get().keyboards()) {
    result.push_back(KeyboardEntity::connected(keyboard));
  }
  return result;
}

}  // namespace orvane
