#pragma once

#include <optional>
#include <thread>
#include <utility>

#include <QEventLoop>
#include <QMetaObject>

namespace orvane::testing {

// Runs `work` on another thread while the main loop runs, for blocking
// client code (a bus call) that does not run the loop itself but needs this
// thread's objects to answer; returns its result.
template <class Work>
auto offMainThread(Work work) {
  std::optional<decltype(work())> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work());
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return std::move(*result);
}

}  // namespace orvane::testing
