/*
 * Holds the one explicit instantiation of KeyTestFeature's test store and store core.
 */
#include "KeyTest/KeyTestFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<KeyTestFeature>;
template class TestStore<KeyTestFeature>;
}  // namespace orvane
