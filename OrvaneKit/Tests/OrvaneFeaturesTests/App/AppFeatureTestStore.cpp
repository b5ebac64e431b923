/*
 * Holds the one explicit instantiation of TestStore for AppFeature that test units link to.
 */
#include "App/AppFeatureTestStore.hpp"

namespace orvane {
template class TestStore<AppFeature>;
}  // namespace orvane
