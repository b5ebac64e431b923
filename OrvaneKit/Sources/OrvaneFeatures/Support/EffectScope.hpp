#pragma once

#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace orvane {

// One step of the path under which a child's effects run: the parent's action
// case that carries the child's actions and, for a child held in an
// OptionalChild, the instance the effects were started for (0 for a child held
// inline). Cancellation IDs only meet effects of the same path, and ending an
// instance ends every effect whose path holds it.
struct EffectScope {
  std::type_index tag = typeid(void);
  std::uint64_t instance = 0;

  template <class Case>
  static EffectScope of(std::uint64_t instance = 0) {
    return EffectScope{typeid(Case), instance};
  }

  friend bool operator==(const EffectScope&, const EffectScope&) = default;
};

// From the root store down to the feature that started an effect.
using EffectPath = std::vector<EffectScope>;

}  // namespace orvane
