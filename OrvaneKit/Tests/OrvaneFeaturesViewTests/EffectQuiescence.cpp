#include "EffectQuiescence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>

#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"

namespace orvane::viewtest {

namespace {

// Whether every thread of this process but the caller sleeps in the kernel
// (state S: a futex, a poll, a timed wait). All of them, not only the
// executor's: a body may wait for a thread of its own (std::async).
bool othersSleep() {
  const std::string self = std::to_string(::gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string thread = task.path().filename().string();
    if (thread == self) continue;
    // "tid (name) S ...", the name possibly holding blanks and parentheses.
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // gone meanwhile
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
    if (line[nameEnd + 2] != 'S') return false;
  }
  return true;
}

}  // namespace

struct EffectQuiescence::Watch {
  mutable std::mutex mutex;
  int queued = 0;  // bodies handed to the executor, not yet started
  int posted = 0;  // work posted to the main thread, not yet run

  // Runs bodies on a worker pool of its own, counting those not yet started.
  class Executor final : public EffectExecutor {
   public:
    explicit Executor(std::shared_ptr<Watch> watch) : watch_(std::move(watch)) {}
    void execute(std::function<void()> work) override {
      {
        std::lock_guard lock(watch_->mutex);
        ++watch_->queued;
      }
      pool_.execute([watch = watch_, work = std::move(work)] {
        {
          std::lock_guard lock(watch->mutex);
          --watch->queued;
        }
        work();
      });
    }

   private:
    std::shared_ptr<Watch> watch_;
    EffectWorkerPool pool_;
  };
};

EffectQuiescence::EffectQuiescence() : watch_(std::make_shared<Watch>()) {}

StoreOptions EffectQuiescence::options() const {
  MainThreadPost post = [watch = watch_, main = qtMainThreadPost()](std::function<void()> work) {
    {
      std::lock_guard lock(watch->mutex);
      ++watch->posted;
    }
    main([watch, work = std::move(work)] {
      struct Done {
        Watch& watch;
        ~Done() {
          std::lock_guard lock(watch.mutex);
          --watch.posted;
        }
      } done{*watch};
      work();
    });
  };
  return StoreOptions{.postToMain = std::move(post),
                      .executor = std::make_shared<Watch::Executor>(watch_)};
}

bool EffectQuiescence::isQuiet() const {
  {
    std::lock_guard lock(watch_->mutex);
    if (watch_->queued > 0 || watch_->posted > 0) return false;
  }
  return othersSleep();
}

void EffectQuiescence::settle() const {
  // Until a pass of the main loop finds nothing to do while the store is
  // quiet, twice in a row: what a quiet moment let through is delivered, and
  // what the widgets posted themselves (layouts, deletions) is done.
  auto* dispatcher = QAbstractEventDispatcher::instance();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int idleRounds = 0;
  while (idleRounds < 2) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
    if (!handled && isQuiet()) {
      ++idleRounds;
      continue;
    }
    idleRounds = 0;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the store's effects never settled";
      return;
    }
    // Effects still at work on other threads: look again in a moment.
    if (!handled) QThread::msleep(1);
  }
}

}  // namespace orvane::viewtest
