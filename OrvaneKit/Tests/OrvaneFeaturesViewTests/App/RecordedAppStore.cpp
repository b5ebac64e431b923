/*
 * Compiles the store core for the recording app feature once, here, rather than in every test that
 * uses it.
 */
#include "App/RecordedAppStore.hpp"

namespace orvane {

template class detail::StoreCore<viewtest::RecordingFeature<AppFeature>>;

}  // namespace orvane
