#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/ActionDescription.hpp"
#include "OrvaneFeatures/Support/Effect.hpp"
#include "OrvaneFeatures/Support/EffectExecutor.hpp"
#include "OrvaneFeatures/Support/EffectRuntime.hpp"
#include "OrvaneFeatures/Support/IssueReporting.hpp"
#include "OrvaneFeatures/Support/MainThreadPost.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/TaskHandle.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

// A feature: its State (a value with ==), its Action and its reducer.
template <class F>
concept Feature = std::equality_comparable<typename F::State> && std::copyable<typename F::State> &&
    std::copyable<typename F::Action> &&
    requires(F& feature, typename F::State& state, const typename F::Action& action) {
  { feature.reduce(state, action) } -> std::same_as<Effect<typename F::Action>>;
};

namespace detail {

// Where a processed action came from: Store::send, or an effect (sent at once
// or delivered from a worker).
enum class ActionOrigin { store, effect };

// The engine behind Store and TestStore: it reduces on the main thread,
// interprets effects and delivers what their bodies send. It is the root
// ViewStore; it must be owned by a std::shared_ptr.
template <Feature F>
class StoreCore final : public ViewStore<typename F::State, typename F::Action> {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  // Called after each reduction, before its effect starts, with the state as
  // it was before the reduction.
  using ProcessedHook = std::function<void(const Action&, ActionOrigin, const State& before)>;

  StoreCore(State initial, F feature, MainThreadPost post, std::shared_ptr<EffectExecutor> executor,
            bool labelEffects);
  ~StoreCore() override;

  const State& state() const override { return state_; }
  TaskHandle send(Action action) override;
  Observation observe(std::function<void()> onChange) override;
  bool isPresent() const override { return !finished_; }

  void setProcessedHook(ProcessedHook hook) { processed_ = std::move(hook); }
  EffectRuntime& runtime() { return *runtime_; }
  F& feature() { return feature_; }

  // Refuses further actions, cancels every effect and waits for their bodies
  // to return.
  void shutdown();

 private:
  using Groups = EffectRuntime::Groups;

  struct Context {
    Groups groups;
    std::string label;
  };

  // Counts what a part of an effect started; `then` runs on the main thread
  // once all of it has finished. Whoever builds one holds one count until it
  // has started everything.
  struct Barrier {
    int pending = 1;
    std::function<void()> then;
    void add() { ++pending; }
    void done() {
      if (--pending == 0 && then) std::exchange(then, nullptr)();
    }
  };

  struct Sequence {
    std::vector<Effect<Action>> effects;
    std::size_t next = 0;
    Context context;
    std::shared_ptr<Barrier> parent;
    EffectRuntime::Sequence registration;
  };

  // Marks the main thread busy with the store, so that what arrives meanwhile
  // (a send from an observer, a post from a nested event loop) waits its turn.
  struct Busy {
    explicit Busy(StoreCore& core) : core(core) { ++core.depth_; }
    ~Busy() { --core.depth_; }
    StoreCore& core;
  };

  std::weak_ptr<StoreCore> weakSelf() {
    return std::static_pointer_cast<StoreCore>(this->shared_from_this());
  }

  void runOrDefer(std::function<void()> work);
  void processFromStore(Action action, std::uint64_t group);
  // On the main thread, for an action a run's body sent. A waiting sender's
  // receipt is accepted just before the action is reduced and let go once
  // the action has been reduced or dropped (Send::andWait).
  void deliver(Action action, Groups groups, std::stop_token stop,
               std::shared_ptr<SendReceipt> receipt);
  void process(Action action, const Groups& groups, ActionOrigin origin);
  void interpret(Effect<Action>&& effect, const Context& context,
                 const std::shared_ptr<Barrier>& barrier);
  void startRun(typename Effect<Action>::RunNode&& run, const Context& context,
                const std::shared_ptr<Barrier>& barrier);
  void continueSequence(const std::shared_ptr<Sequence>& sequence);

  // Before the runtime, so that it goes after it: the runtime's shutdown waits
  // for the bodies the executor runs.
  const std::shared_ptr<EffectExecutor> executor_;
  const std::shared_ptr<EffectRuntime> runtime_;
  const MainThreadPost post_;
  F feature_;
  State state_;
  ObserverList observers_;
  ProcessedHook processed_;
  const std::thread::id mainThread_;
  const bool labelEffects_;
  int depth_ = 0;
  std::deque<std::function<void()>> deferred_;
  bool finished_ = false;
};

// The members below are defined outside the class, so that a feature whose
// store is compiled once (an explicit instantiation in a source file of its
// own, announced with `extern template class detail::StoreCore<X>;`) is not
// compiled again in every unit that uses it; any other feature's store is
// instantiated where it is used, as usual.

template <Feature F>
StoreCore<F>::StoreCore(State initial, F feature, MainThreadPost post,
                        std::shared_ptr<EffectExecutor> executor, bool labelEffects)
    : executor_(std::move(executor)),
      runtime_(std::make_shared<EffectRuntime>(post, executor_)),
      post_(std::move(post)),
      feature_(std::move(feature)),
      state_(std::move(initial)),
      mainThread_(std::this_thread::get_id()),
      labelEffects_(labelEffects) {}

template <Feature F>
StoreCore<F>::~StoreCore() {
  shutdown();
}

template <Feature F>
TaskHandle StoreCore<F>::send(Action action) {
  if (finished_) {
    reportIssue("An action reached a store that has shut down: " + describeAction(action));
    return {};
  }
  const std::uint64_t group = runtime_->makeGroup();
  TaskHandle handle(runtime_, group);
  if (std::this_thread::get_id() != mainThread_) {
    reportIssue("An action was sent to a store off its main thread: " + describeAction(action) +
                "; it is processed on the main thread");
    post_([weak = weakSelf(), action = std::move(action), group]() mutable {
      if (auto self = weak.lock()) self->processFromStore(std::move(action), group);
    });
    return handle;
  }
  processFromStore(std::move(action), group);
  return handle;
}

template <Feature F>
Observation StoreCore<F>::observe(std::function<void()> onChange) {
  return observers_.add(std::move(onChange));
}

template <Feature F>
void StoreCore<F>::shutdown() {
  if (finished_) return;
  finished_ = true;
  runtime_->shutdown();
  deferred_.clear();
}

template <Feature F>
void StoreCore<F>::runOrDefer(std::function<void()> work) {
  if (depth_ > 0) {
    deferred_.push_back(std::move(work));
    return;
  }
  {
    Busy busy(*this);
    work();
  }
  while (!deferred_.empty()) {
    auto next = std::move(deferred_.front());
    deferred_.pop_front();
    Busy busy(*this);
    next();
  }
}

template <Feature F>
void StoreCore<F>::processFromStore(Action action, std::uint64_t group) {
  runOrDefer([this, action = std::move(action), group]() mutable {
    if (!finished_) process(std::move(action), Groups{group}, ActionOrigin::store);
  });
}

template <Feature F>
void StoreCore<F>::deliver(Action action, Groups groups, std::stop_token stop,
                           std::shared_ptr<SendReceipt> receipt) {
  runOrDefer([this, action = std::move(action), groups = std::move(groups), stop = std::move(stop),
              receipt = std::move(receipt)]() mutable {
    if (!finished_ && !stop.stop_requested()) {
      if (receipt) receipt->accept();
      process(std::move(action), groups, ActionOrigin::effect);
    }
    receipt.reset();
  });
}

template <Feature F>
void StoreCore<F>::process(Action action, const Groups& groups, ActionOrigin origin) {
  Effect<Action> effect;
  if (processed_ || observers_.count() > 0) {
    const State before = state_;
    effect = feature_.reduce(state_, action);
    if (processed_) processed_(action, origin, before);
    if (!(before == state_)) observers_.notify();
  } else {
    // Nobody looks: no copy of the state to compare with.
    effect = feature_.reduce(state_, action);
  }
  if (effect.isNone()) return;
  Context context{groups, labelEffects_ ? describeAction(action) : std::string{}};
  auto barrier = std::make_shared<Barrier>();
  interpret(std::move(effect), context, barrier);
  barrier->done();
}

template <Feature F>
void StoreCore<F>::interpret(Effect<Action>&& effect, const Context& context,
                             const std::shared_ptr<Barrier>& barrier) {
  using E = Effect<Action>;
  auto& node = effect.node();
  if (auto* send = std::get_if<typename E::SendNode>(&node)) {
    if (finished_ || runtime_->isEnded(send->path)) return;
    process(std::move(send->action), context.groups, ActionOrigin::effect);
  } else if (auto* run = std::get_if<typename E::RunNode>(&node)) {
    startRun(std::move(*run), context, barrier);
  } else if (auto* cancel = std::get_if<typename E::CancelNode>(&node)) {
    runtime_->cancel(cancel->path, cancel->id);
  } else if (auto* end = std::get_if<typename E::EndInstanceNode>(&node)) {
    runtime_->endInstance(end->instance);
  } else if (auto* merge = std::get_if<typename E::MergeNode>(&node)) {
    for (auto& part : merge->effects) interpret(std::move(part), context, barrier);
  } else if (auto* sequence = std::get_if<typename E::ConcatenateNode>(&node)) {
    auto registration = runtime_->beginSequence(sequence->path, context.groups, context.label);
    if (!registration) return;
    barrier->add();
    continueSequence(std::make_shared<Sequence>(
        Sequence{std::move(sequence->effects), 0, context, barrier, *registration}));
  }
}

template <Feature F>
void StoreCore<F>::startRun(typename Effect<Action>::RunNode&& run, const Context& context,
                            const std::shared_ptr<Barrier>& barrier) {
  auto body = [weak = weakSelf(), post = post_, groups = context.groups,
               userBody = std::move(run.body)](std::stop_token stop) {
    // Open while the body runs: an effect that sends after it returned is
    // a fault, and nothing waits for that action any more.
    auto open = std::make_shared<std::atomic<bool>>(true);
    Send<Action> send(
        [weak, post, groups, stop, open](Action action, std::shared_ptr<SendReceipt> receipt) {
          if (!open->load()) {
            reportIssue("An effect sent an action after its body had returned: " +
                        describeAction(action));
            return;
          }
          if (stop.stop_requested()) return;
          // Work the main thread never runs (its application is gone) still
          // lets the receipt go when it is destroyed.
          post([weak, groups, stop, action = std::move(action),
                receipt = std::move(receipt)]() mutable {
            if (auto self = weak.lock()) {
              self->deliver(std::move(action), groups, stop, std::move(receipt));
            }
          });
        });
    struct Close {
      std::atomic<bool>& flag;
      ~Close() { flag.store(false); }
    } close{*open};
    userBody(send, stop);
  };
  barrier->add();
  const bool started =
      runtime_->startRun(EffectRuntime::RunSpec{std::move(run.path), std::move(run.id),
                                                run.cancelInFlight, context.groups, context.label},
                         std::move(body), [weak = weakSelf(), barrier] {
                           if (auto self = weak.lock())
                             self->runOrDefer([barrier] { barrier->done(); });
                         });
  if (!started) barrier->done();
}

template <Feature F>
void StoreCore<F>::continueSequence(const std::shared_ptr<Sequence>& sequence) {
  if (finished_ || sequence->next == sequence->effects.size() ||
      sequence->registration.stop.stop_requested()) {
    runtime_->endSequence(sequence->registration.number);
    sequence->parent->done();
    return;
  }
  auto step = std::make_shared<Barrier>();
  step->then = [weak = weakSelf(), sequence] {
    if (auto self = weak.lock()) self->continueSequence(sequence);
  };
  interpret(std::move(sequence->effects[sequence->next++]), sequence->context, step);
  step->done();
}

}  // namespace detail
}  // namespace orvane
