/*
 * Serialises configuration writes per keyboard. All writer state is touched only inside items of
 * queue_. Each keyboard's lane holds at most one active work item, run on its own jthread, and one
 * pending item into which later intents merge. apply() queues or merges a request and waits for
 * its reply; pump() starts the pending item when no task is running. Each task posts its
 * completion back to the queue, where finish() answers every waiter, joins the task and pumps
 * again. updateConnected() fails the waiters of keyboards that left with a disconnection error,
 * and the destructor cancels every waiter.
 */
#include "OrvaneCore/Protocol/KeyboardConfigurationWriter.hpp"

#include <exception>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

namespace orvane {

KeyboardConfigurationWriter::KeyboardConfigurationWriter(Operation operation)
    : operation_(std::move(operation)), queue_("orvane.writer") {}

KeyboardConfigurationWriter::KeyboardConfigurationWriter(KeyboardConfigurator configurator)
    : KeyboardConfigurationWriter(
          [configurator = std::move(configurator)](const ConfigurationIntent& intent,
                                                   const KeyboardSummary& keyboard) {
            return configurator.apply(intent, keyboard);
          }) {}

KeyboardConfigurationWriter::~KeyboardConfigurationWriter() {
  std::vector<std::jthread> tasks;
  std::vector<Reply<KeyboardConfiguration>> waiters;
  queue_.run([&] {
    // After this, any apply() call fails at once with CancellationError.
    closing_ = true;
    for (auto& [keyboard, lane] : lanes_) {
      if (lane.task) {
        lane.task->request_stop();
        tasks.push_back(std::move(*lane.task));
      }
      // Waiters of both the running item and the queued item are cancelled.
      for (auto* work : {&lane.active, &lane.pending}) {
        if (!*work) continue;
        for (auto& waiter : (*work)->waiters) waiters.push_back(std::move(waiter));
      }
    }
    lanes_.clear();
  });
  // Replies are cancelled only after the queue item has ended, so no waiter resumes while the
  // queue is busy.
  for (auto& waiter : waiters) waiter.cancel();
  // Joined here, while the queue still takes their (now ignored) completions.
  tasks.clear();
}

void KeyboardConfigurationWriter::updateConnected(const std::vector<KeyboardSummary>& keyboards) {
  queue_.run([&] {
    std::unordered_set<KeyboardID> connected;
    std::unordered_map<KeyboardID, std::vector<std::uint64_t>> interfaces;
    for (const auto& keyboard : keyboards) {
      // A keyboard without a vendor interface counts as not connected.
      if (!keyboard.hasVendorInterface()) continue;
      connected.insert(keyboard.id);
      interfaces[keyboard.id] = keyboard.vendorInterfaceIDs();
    }
    const auto previous = std::exchange(interfaces_, std::move(interfaces));
    connected_ = std::move(connected);

    std::vector<Reply<KeyboardConfiguration>> departed;
    for (auto& [keyboard, lane] : lanes_) {
      bool stays = connected_->contains(keyboard);
      // On the first update, when previous is empty, interfaces are not compared. After that, a
      // lane stays only if its keyboard's vendor interface IDs are unchanged. For example,
      // previous {A: [1,2]} and now {A: [1,3]} makes A's lane depart.
      if (stays && !previous.empty()) {
        auto before = previous.find(keyboard);
        stays = before == previous.end() || before->second == interfaces_.at(keyboard);
      }
      if (stays) continue;
      // The lane keeps its stopped task and its active item (without
      // waiters) until the task ends, so that its completion is recognised.
      if (lane.task) lane.task->request_stop();
      if (lane.active) {
        for (auto& waiter : lane.active->waiters) departed.push_back(std::move(waiter));
        lane.active->waiters.clear();
      }
      if (lane.pending) {
        for (auto& waiter : lane.pending->waiters) departed.push_back(std::move(waiter));
        // The pending item is dropped entirely. The active item keeps its token, so finish() still
        // recognises its completion.
        lane.pending.reset();
      }
    }
    // One exception object is shared by every departed waiter.
    const auto error = std::make_exception_ptr(OrvaneError::disconnected());
    for (auto& waiter : departed) waiter.fail(error);
  });
}

KeyboardConfiguration KeyboardConfigurationWriter::apply(const ConfigurationIntent& intent,
                                                         const KeyboardSummary& keyboard) {
  return apply(intent, keyboard, TaskContext::current().stopToken);
}

KeyboardConfiguration KeyboardConfigurationWriter::apply(const ConfigurationIntent& intent,
                                                         const KeyboardSummary& keyboard,
                                                         const std::stop_token& stop) {
  // The lane keeps a copy of this reply; wait() below hears the result given to that copy.
  Reply<KeyboardConfiguration> reply;
  const TaskContext context = TaskContext::capture();
  // Run without the stop token: once the item has started, the change is
  // queued and this caller must stay to hear its result. The queue's items
  // are short, so this wait is too.
  queue_.run([&] {
    // The stop token is checked only before the request joins the lane; a later stop does not
    // withdraw it.
    checkCancellation(stop);
    if (closing_) throw CancellationError{};
    // Until the first updateConnected(), every keyboard is accepted. After it, the caller's
    // summary must match the last reported vendor interface IDs, or the request fails as
    // disconnected.
    if (connected_) {
      auto entry = interfaces_.find(keyboard.id);
      if (!connected_->contains(keyboard.id) || entry == interfaces_.end() ||
          entry->second != keyboard.vendorInterfaceIDs()) {
        throw OrvaneError::disconnected();
      }
    }
    Lane& lane = lanes_[keyboard.id];
    if (!lane.pending) {
      // The first caller creates the item, and a fresh token marks it for finish().
      lane.pending =
          Work{UUID::random(), keyboard, intent, {reply}, context.origin, context.traceContext};
    } else {
      // Token, origin and trace stay those of the item's first caller.
      lane.pending->intent = lane.pending->intent.merging(intent);
      lane.pending->keyboard = keyboard;
      lane.pending->waiters.push_back(reply);
    }
    pump(keyboard.id);
  });
  // Blocks outside the queue until finish(), updateConnected() or the destructor resolves the
  // reply.
  return reply.wait();
}

std::optional<KeyboardConfigurationWriter::LaneSnapshot> KeyboardConfigurationWriter::lane(
    KeyboardID keyboard) const {
  return queue_.run([&]() -> std::optional<LaneSnapshot> {
    auto entry = lanes_.find(keyboard);
    if (entry == lanes_.end()) return std::nullopt;
    const Lane& lane = entry->second;
    LaneSnapshot snapshot;
    snapshot.running = lane.task.has_value();
    snapshot.activeWaiters = lane.active ? lane.active->waiters.size() : 0;
    if (lane.pending) {
      snapshot.pendingIntent = lane.pending->intent;
      snapshot.pendingKeyboard = lane.pending->keyboard;
      snapshot.pendingWaiters = lane.pending->waiters.size();
    }
    return snapshot;
  });
}

void KeyboardConfigurationWriter::pump(KeyboardID keyboard) {
  auto entry = lanes_.find(keyboard);
  if (entry == lanes_.end()) return;
  Lane& lane = entry->second;
  // Only one task runs per lane; new work waits as pending until finish() pumps again.
  if (lane.task || !lane.pending) return;
  lane.active = std::move(lane.pending);
  lane.pending.reset();
  const Work& work = *lane.active;
  // Copies every field it needs, because the active item's waiters, or the whole lane, may be
  // cleared while the task runs.
  lane.task.emplace([this, keyboard, token = work.token, intent = work.intent,
                     summary = work.keyboard, origin = work.origin,
                     trace = work.trace](std::stop_token stop) {
    std::optional<KeyboardConfiguration> value;
    std::exception_ptr error;
    {
      // The jthread's stop token becomes the task's token, so stop requests from updateConnected()
      // or the destructor reach the operation.
      TaskContext::Scope scope(TaskContext{stop, trace, origin});
      try {
        // The operation runs on the task thread, outside the queue, so the queue keeps serving
        // other calls meanwhile.
        value = operation_(intent, summary);
      } catch (...) {
        // Handed to every waiter of the item, unchanged.
        error = std::current_exception();
      }
    }
    // The result goes back through the queue, the only place where lane state changes.
    queue_.post([this, keyboard, token, value = std::move(value), error = std::move(error)] {
      finish(keyboard, token, value, error);
    });
  });
}

void KeyboardConfigurationWriter::finish(KeyboardID keyboard, const UUID& token,
                                         const std::optional<KeyboardConfiguration>& value,
                                         const std::exception_ptr& error) {
  auto entry = lanes_.find(keyboard);
  if (entry == lanes_.end()) return;
  Lane& lane = entry->second;
  // A completion is ignored when its lane is gone or its item is no longer the active one.
  if (!lane.active || lane.active->token != token) return;

  for (auto& waiter : lane.active->waiters) {
    if (error) {
      waiter.fail(error);
    } else {
      // value is present whenever no error was caught.
      waiter.succeed(*value);
    }
  }
  lane.active.reset();
  // The task has delivered this completion as its last act: joining it is
  // immediate.
  auto task = std::move(lane.task);
  lane.task.reset();
  // A lane with nothing pending is removed, so lanes_ only holds keyboards that have work.
  if (!lane.pending) lanes_.erase(entry);
  task.reset();
  // Starts the pending item, if the lane still exists and has one.
  pump(keyboard);
}

}  // namespace orvane
