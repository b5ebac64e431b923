/*
 * Computes the configuration held after a change: a whole configuration replaces it, and a profile
 * block is laid into it.
 */
#include "OrvaneCore/Domain/ConfigurationChange.hpp"

namespace orvane {

KeyboardConfiguration ConfigurationChange::applied(const KeyboardConfiguration& held) const {
  if (const auto* whole = as<Configuration>()) return whole->configuration;
  return held.replacing(std::get<Profile>(value).block);
}

}  // namespace orvane
