#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/CancellationID.hpp"
#include "OrvaneFeatures/Support/EffectScope.hpp"
#include "OrvaneFeatures/Support/Send.hpp"

namespace orvane {

// How a run effect may be cancelled: by `id` (Effect::cancel), and, with
// `cancelInFlight`, whether starting it first cancels a running effect of the
// same ID (a newer read replacing an older one).
struct RunOptions {
  std::optional<CancellationID> id = std::nullopt;
  bool cancelInFlight = false;
};

// What a reducer asks the store to do after it changed the state: a value,
// built by the constructors below and run by the store.
//
// - none: nothing (also `return {};`).
// - send(action): the store processes `action` right after the current action,
//   depth-first: it and everything it sends at once come before any action
//   that was already queued.
// - run(body, options): runs `body(send, stop)` on a worker thread, inside a
//   TaskContext that carries `stop` and the trace context and origin of where
//   the action was processed. The body sends its results through `send`; once
//   `stop` is requested nothing it sends reaches the reducer.
// - cancel(id): cancels the running effects of `id` in the feature's own scope.
// - merge(...): starts all at once, in the listed order (sends are processed
//   in that order).
// - concatenate(...): starts each after everything the previous one started
//   has finished (sends count as finished once processed).
// - map(f, scope): lifts a child's effect into its parent's action type; the
//   composition helpers (scope, ifLet in Reducer.hpp) also give it the child's
//   scope, so that the child's cancellation IDs are its own.
template <class Action>
class Effect {
 public:
  // The body of a run effect.
  using Body = std::function<void(Send<Action> send, std::stop_token stop)>;

  // The nodes below are for the store that runs an effect; features build
  // effects with the named constructors only.
  struct SendNode {
    Action action;
    EffectPath path;
  };
  struct RunNode {
    Body body;
    std::optional<CancellationID> id;
    bool cancelInFlight = false;
    EffectPath path;
  };
  struct CancelNode {
    CancellationID id;
    EffectPath path;
  };
  struct EndInstanceNode {
    std::uint64_t instance = 0;
  };
  struct MergeNode {
    std::vector<Effect> effects;
  };
  struct ConcatenateNode {
    std::vector<Effect> effects;
    EffectPath path;
  };
  using Node = std::variant<std::monostate, SendNode, RunNode, CancelNode, EndInstanceNode,
                            MergeNode, ConcatenateNode>;

  // No effect.
  Effect() = default;
  explicit Effect(Node node) : node_(std::move(node)) {}

  static Effect none() { return Effect{}; }

  static Effect send(Action action) { return Effect{Node{SendNode{std::move(action), {}}}}; }

  static Effect run(Body body, RunOptions options = {}) {
    return Effect{
        Node{RunNode{std::move(body), std::move(options.id), options.cancelInFlight, {}}}};
  }

  static Effect cancel(CancellationID id) { return Effect{Node{CancelNode{std::move(id), {}}}}; }

  // Ends every effect that an instance of an optional child started, and drops
  // what it sends or starts from now on (ifLet, when a child is replaced or
  // dropped).
  static Effect endInstance(std::uint64_t instance) {
    return Effect{Node{EndInstanceNode{instance}}};
  }

  template <class... Effects>
  requires(std::same_as<std::remove_cvref_t<Effects>, Effect>&&...) static Effect
      merge(Effects&&... effects) {
    return merge(listOf(std::forward<Effects>(effects)...));
  }
  static Effect merge(std::vector<Effect> effects) {
    if (auto single = withoutNone(effects)) return std::move(*single);
    return Effect{Node{MergeNode{std::move(effects)}}};
  }

  template <class... Effects>
  requires(std::same_as<std::remove_cvref_t<Effects>, Effect>&&...) static Effect
      concatenate(Effects&&... effects) {
    return concatenate(listOf(std::forward<Effects>(effects)...));
  }
  static Effect concatenate(std::vector<Effect> effects) {
    if (auto single = withoutNone(effects)) return std::move(*single);
    return Effect{Node{ConcatenateNode{std::move(effects), {}}}};
  }

  // This effect with every action turned into `f(action)`. With a scope, its
  // cancellation IDs and its instance belong to that child scope from now on.
  // `f` may be called on several worker threads at once.
  template <class F>
  auto map(F f, std::optional<EffectScope> scope = std::nullopt) && {
    using Target = std::remove_cvref_t<std::invoke_result_t<const F&, Action>>;
    return mapNode<Target>(std::move(*this), std::make_shared<const F>(std::move(f)), scope);
  }
  template <class F>
  auto map(F f, std::optional<EffectScope> scope = std::nullopt) const& {
    return Effect(*this).map(std::move(f), scope);
  }

  bool isNone() const { return std::holds_alternative<std::monostate>(node_); }
  const Node& node() const& { return node_; }
  Node& node() & { return node_; }

 private:
  template <class>
  friend class Effect;

  template <class... Effects>
  static std::vector<Effect> listOf(Effects&&... effects) {
    std::vector<Effect> list;
    list.reserve(sizeof...(Effects));
    (list.push_back(std::forward<Effects>(effects)), ...);
    return list;
  }

  // Drops the parts that do nothing; when at most one is left, that one (or
  // none) is the whole effect.
  static std::optional<Effect> withoutNone(std::vector<Effect>& effects) {
    std::erase_if(effects, [](const Effect& effect) { return effect.isNone(); });
    if (effects.empty()) return Effect{};
    if (effects.size() == 1) return std::move(effects.front());
    return std::nullopt;
  }

  static EffectPath within(EffectPath path, const std::optional<EffectScope>& scope) {
    if (scope) path.insert(path.begin(), *scope);
    return path;
  }

  template <class Target, class F>
  static Effect<Target> mapNode(Effect&& effect, const std::shared_ptr<const F>& f,
                                const std::optional<EffectScope>& scope) {
    using Mapped = Effect<Target>;
    Node& node = effect.node_;
    if (auto* send = std::get_if<SendNode>(&node)) {
      return Mapped{typename Mapped::Node{typename Mapped::SendNode{
          (*f)(std::move(send->action)), within(std::move(send->path), scope)}}};
    }
    if (auto* run = std::get_if<RunNode>(&node)) {
      auto body = [body = std::move(run->body), f](Send<Target> send, std::stop_token stop) {
        body(Send<Action>(
                 [send = std::move(send), f](Action action, std::shared_ptr<SendReceipt> receipt) {
                   send.forward((*f)(std::move(action)), std::move(receipt));
                 }),
             std::move(stop));
      };
      return Mapped{typename Mapped::Node{
          typename Mapped::RunNode{std::move(body), std::move(run->id), run->cancelInFlight,
                                   within(std::move(run->path), scope)}}};
    }
    if (auto* cancel = std::get_if<CancelNode>(&node)) {
      return Mapped{typename Mapped::Node{typename Mapped::CancelNode{
          std::move(cancel->id), within(std::move(cancel->path), scope)}}};
    }
    if (auto* end = std::get_if<EndInstanceNode>(&node)) {
      return Mapped{typename Mapped::Node{typename Mapped::EndInstanceNode{end->instance}}};
    }
    if (auto* merge = std::get_if<MergeNode>(&node)) {
      std::vector<Mapped> effects;
      effects.reserve(merge->effects.size());
      for (auto& child : merge->effects)
        effects.push_back(mapNode<Target>(std::move(child), f, scope));
      return Mapped{typename Mapped::Node{typename Mapped::MergeNode{std::move(effects)}}};
    }
    if (auto* sequence = std::get_if<ConcatenateNode>(&node)) {
      std::vector<Mapped> effects;
      effects.reserve(sequence->effects.size());
      for (auto& child : sequence->effects) {
        effects.push_back(mapNode<Target>(std::move(child), f, scope));
      }
      return Mapped{typename Mapped::Node{typename Mapped::ConcatenateNode{
          std::move(effects), within(std::move(sequence->path), scope)}}};
    }
    return Mapped{};
  }

  Node node_;
};

}  // namespace orvane
