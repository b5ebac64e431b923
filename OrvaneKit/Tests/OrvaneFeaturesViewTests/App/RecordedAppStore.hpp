#pragma once

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "Support/RecordingFeature.hpp"

namespace orvane {

// The root's store that records every action, for the main window's tests.
// Its core interprets the effects of the whole tree of features: compiled
// once, in RecordedAppStore.cpp, rather than in the unit of the tests.
extern template class detail::StoreCore<viewtest::RecordingFeature<AppFeature>>;

namespace viewtest {
using RecordedAppStore = Store<RecordingFeature<AppFeature>>;
}  // namespace viewtest

}  // namespace orvane
