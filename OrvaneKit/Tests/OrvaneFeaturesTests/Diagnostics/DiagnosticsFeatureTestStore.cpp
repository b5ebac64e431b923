/*
 * Explicitly instantiates the diagnostics test store and its store core, which the header declares
 * extern.
 */
#include "Diagnostics/DiagnosticsFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<DiagnosticsFeature>;
template class TestStore<DiagnosticsFeature>;
}  // namespace orvane
