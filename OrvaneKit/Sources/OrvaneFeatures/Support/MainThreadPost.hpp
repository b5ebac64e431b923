#pragma once

#include <functional>

namespace orvane {

// Hands `work` to the thread that owns a store (the application's main thread),
// to be run there later, after what was posted before it. Called from any
// thread; it never runs `work` in place. The application posts with a queued
// Qt invocation (Support/Qt/QtMainThread.hpp), tests with ManualMainThread.
using MainThreadPost = std::function<void(std::function<void()> work)>;

}  // namespace orvane
