/*
 * Instantiates MenuBarFeature's test store and store core once for all test units.
 */
#include "MenuBar/MenuBarFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<MenuBarFeature>;
template class TestStore<MenuBarFeature>;
}  // namespace orvane
