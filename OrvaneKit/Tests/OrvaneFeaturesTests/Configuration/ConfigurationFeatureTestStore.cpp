/*
 * Instantiates the feature's store core and test store once, for every test unit.
 */
#include "Configuration/ConfigurationFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<ConfigurationFeature>;
template class TestStore<ConfigurationFeature>;
}  // namespace orvane
