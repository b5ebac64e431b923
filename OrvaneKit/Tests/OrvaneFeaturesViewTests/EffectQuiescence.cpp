#include "EffectQuiescence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>

#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "OrvaneFeatures/Support/EffectWorkerPool.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"

namespace orvane::viewtest {

namespace {

// Whether the thread sleeps in the kernel (state S: a futex, a poll, a
// timed wait): "tid (name) S ..." in its stat file, the name possibly holding
// blanks and parentheses.
bool isSleeping(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
}

}  // namespace

struct EffectQuiescence::Watch {
  mutable std::mutex mutex;
  int queued = 0;  // bodies handed to the executor, not yet started
  int posted = 0;  // work posted to the main thread, not yet run
  std::multiset<pid_t> running;

  // Counts one start of work between the guarded steps.
  class Executor final : public EffectExecutor {
   public:
    explicit Executor(std::shared_ptr<Watch> watch) : watch_(std::move(watch)) {}
    void execute(std::function<void()> work) override {
      {
        std::lock_guard lock(watch_->mutex);
        ++watch_->queued;
      }
      pool_.execute([watch = watch_, work = std::move(work)] {
        const pid_t self = ::gettid();
        {
          std::lock_guard lock(watch->mutex);
          --watch->queued;
          watch->running.insert(self);
        }
        struct Done {
          Watch& watch;
          pid_t self;
          ~Done() {
            std::lock_guard lock(watch.mutex);
            watch.running.erase(watch.running.find(self));
          }
        } done{*watch, self};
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
  std::lock_guard lock(watch_->mutex);
  if (watch_->queued > 0 || watch_->posted > 0) return false;
  for (const pid_t thread : watch_->running) {
    if (!isSleeping(thread)) return false;
  }
  return true;
}

void EffectQuiescence::settle() const {
  // Twice, with the main loop run between: what a quiet moment let through
  // is delivered and its own effects counted before the store counts as
  // settled.
  int quietChecks = 0;
  const bool settled = QTest::qWaitFor(
      [&] {
        quietChecks = isQuiet() ? quietChecks + 1 : 0;
        return quietChecks >= 2;
      },
      10000);
  if (!settled) ADD_FAILURE() << "the store's effects never settled";
}

}  // namespace orvane::viewtest
