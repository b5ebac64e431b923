#pragma once

// What the tests of the adapters that two programs share through files use
// beside the shared test support: a name that commands must keep whole.

#include "OrvaneTestSupport/ChildProcess.hpp"
#include "OrvaneTestSupport/FileContents.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"
#include "OrvaneTestSupport/ThrownError.hpp"

namespace orvane::testing {

// A name with a blank, a quote and the start of a command substitution:
// whatever builds commands from paths must keep it one word, unexpanded.
inline constexpr const char* kAwkwardName = "it's a $(touch pwned) dir";

}  // namespace orvane::testing
