/*
 * Holds the single explicit instantiation of the root store's core.
 */
#include "OrvaneFeatures/App/AppStore.hpp"

namespace orvane {
template class detail::StoreCore<AppFeature>;
}  // namespace orvane
