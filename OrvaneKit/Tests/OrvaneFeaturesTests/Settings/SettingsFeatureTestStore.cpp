/*
 * Instantiates StoreCore and TestStore for SettingsFeature once, for the header's extern
 * declarations.
 */
#include "Settings/SettingsFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<SettingsFeature>;
template class TestStore<SettingsFeature>;
}  // namespace orvane
