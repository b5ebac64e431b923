#include "App/AppFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<AppFeature>;
template class TestStore<AppFeature>;
}  // namespace orvane
