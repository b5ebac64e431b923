#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/Scoping.hpp"
#include "OrvaneFeatures/Support/TaskHandle.hpp"

namespace orvane {

// What a view holds of a store: the root store's view() and every scoped
// store implement it. A view keeps a std::shared_ptr to it, reads state() when
// it renders, renders again when an observer it added is called, and sends
// actions. Everything here is used on the store's main thread.
//
//   auto settings = root->scope<&AppFeature::State::settings, AppFeature::Settings>();
//   auto page = root->scopeIfPresent<&AppFeature::State::detail, AppFeature::Detail>();
//   auto editor = page->scope<&KeyboardFeature::State::configuration,
//                             KeyboardFeature::Configuration>();
template <class State, class Action>
class ViewStore : public std::enable_shared_from_this<ViewStore<State, Action>> {
 public:
  virtual ~ViewStore() = default;

  // The current state. The reference stays valid while the store lives; its
  // content changes with every processed action.
  virtual const State& state() const = 0;
  // Processes `action` (see Store::send).
  virtual TaskHandle send(Action action) = 0;
  // Calls `onChange` after every processed action that changed this state.
  virtual Observation observe(std::function<void()> onChange) = 0;
  // False once the store has shut down, and for a store scoped to an optional
  // child once that instance of the child is gone.
  virtual bool isPresent() const = 0;

  // A store of the child held in `Field`, whose actions travel in `Case`.
  template <auto Field, class Case>
  std::shared_ptr<ViewStore<scoping::FieldType<Field>, scoping::CaseAction<Case>>> scope();

  // A store of the instance of the optional child (OptionalChild) held in
  // `Field` now, or null when there is none. It stays with that instance: once
  // the parent replaces or drops it, isPresent() turns false, its observers are
  // told once more, state() keeps the instance's last state and sends are
  // dropped, so that a page on its way out never acts on the next keyboard's
  // page. Build a new one for the new instance.
  template <auto Field, class Case>
  std::shared_ptr<
      ViewStore<typename scoping::FieldType<Field>::value_type, scoping::CaseAction<Case>>>
  scopeIfPresent();
};

namespace detail {

template <class ParentState, class ParentAction, auto Field, class Case>
class FieldViewStore final
    : public ViewStore<scoping::FieldType<Field>, scoping::CaseAction<Case>> {
 public:
  using State = scoping::FieldType<Field>;
  using Action = scoping::CaseAction<Case>;

  explicit FieldViewStore(std::shared_ptr<ViewStore<ParentState, ParentAction>> parent)
      : parent_(std::move(parent)) {}

  const State& state() const override { return parent_->state().*Field; }
  TaskHandle send(Action action) override {
    return parent_->send(scoping::embed<ParentAction, Case>(std::move(action)));
  }
  Observation observe(std::function<void()> onChange) override {
    return parent_->observe(std::move(onChange));
  }
  bool isPresent() const override { return parent_->isPresent(); }

 private:
  const std::shared_ptr<ViewStore<ParentState, ParentAction>> parent_;
};

template <class ParentState, class ParentAction, auto Field, class Case>
class InstanceViewStore final
    : public ViewStore<typename scoping::FieldType<Field>::value_type, scoping::CaseAction<Case>> {
 public:
  using State = typename scoping::FieldType<Field>::value_type;
  using Action = scoping::CaseAction<Case>;

  // Only for a present child; start() must follow once it is shared.
  explicit InstanceViewStore(std::shared_ptr<ViewStore<ParentState, ParentAction>> parent)
      : parent_(std::move(parent)), instance_(slot().instance()), last_(*slot()) {}

  void start() {
    std::weak_ptr<InstanceViewStore> weak =
        std::static_pointer_cast<InstanceViewStore>(this->shared_from_this());
    parentObservation_ = parent_->observe([weak] {
      if (auto self = weak.lock()) self->parentChanged();
    });
  }

  const State& state() const override { return isCurrent() ? *slot() : last_; }
  TaskHandle send(Action action) override {
    if (!isPresent()) return {};
    return parent_->send(scoping::embed<ParentAction, Case>(std::move(action)));
  }
  Observation observe(std::function<void()> onChange) override {
    return observers_.add(std::move(onChange));
  }
  bool isPresent() const override { return parent_->isPresent() && isCurrent(); }

 private:
  const auto& slot() const { return parent_->state().*Field; }
  bool isCurrent() const { return slot().instance() == instance_; }

  void parentChanged() {
    if (isCurrent()) {
      if (last_ == *slot()) return;
      last_ = *slot();
      observers_.notify();
    } else if (!gone_) {
      gone_ = true;
      parentObservation_.end();
      observers_.notify();
    }
  }

  const std::shared_ptr<ViewStore<ParentState, ParentAction>> parent_;
  const std::uint64_t instance_;
  // The instance's state as of the last change, for when it is gone.
  State last_;
  bool gone_ = false;
  ObserverList observers_;
  Observation parentObservation_;
};

}  // namespace detail

template <class State, class Action>
template <auto Field, class Case>
std::shared_ptr<ViewStore<scoping::FieldType<Field>, scoping::CaseAction<Case>>>
ViewStore<State, Action>::scope() {
  return std::make_shared<detail::FieldViewStore<State, Action, Field, Case>>(
      this->shared_from_this());
}

template <class State, class Action>
template <auto Field, class Case>
std::shared_ptr<
    ViewStore<typename scoping::FieldType<Field>::value_type, scoping::CaseAction<Case>>>
ViewStore<State, Action>::scopeIfPresent() {
  if (!(state().*Field)) return nullptr;
  auto child = std::make_shared<detail::InstanceViewStore<State, Action, Field, Case>>(
      this->shared_from_this());
  child->start();
  return child;
}

}  // namespace orvane
