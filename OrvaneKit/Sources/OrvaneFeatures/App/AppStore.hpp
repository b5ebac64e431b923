#pragma once

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

namespace orvane {

// The store of the application's root feature. Its core, which interprets
// the effects of the whole feature tree, is compiled once, in AppStore.cpp,
// rather than in each unit that holds the store: the application, its tests
// and the tests of the root's reducer.
extern template class detail::StoreCore<AppFeature>;
using AppStore = Store<AppFeature>;

}  // namespace orvane
