#pragma once

#include "OrvaneFeatures/Support/MainThreadPost.hpp"

namespace orvane {

// Posts work to the thread of the running QCoreApplication with a queued
// invocation, behind the events already waiting there. Build the application
// object first. Work posted once the application object is gone is dropped;
// the root store shuts down (and its effects end) before that.
MainThreadPost qtMainThreadPost();

}  // namespace orvane
