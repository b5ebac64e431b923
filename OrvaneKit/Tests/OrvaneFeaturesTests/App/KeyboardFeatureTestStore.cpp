/*
 * Instantiates KeyboardFeature's store core and test store once for every test.
 */
#include "App/KeyboardFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<KeyboardFeature>;
template class TestStore<KeyboardFeature>;
}  // namespace orvane
