#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "OrvaneFeatures/Support/Effect.hpp"

namespace orvane {

enum class AlertButtonRole { none, cancel, destructive };

// One button of an alert, in the order shown. A button without an action only
// closes the alert.
template <class ButtonAction>
struct AlertButton {
  std::string title;
  AlertButtonRole role = AlertButtonRole::none;
  std::optional<ButtonAction> action;
  friend bool operator==(const AlertButton&, const AlertButton&) = default;
};

// An alert or confirmation the state presents: a feature stores
// `std::optional<AlertState<Action::Alert>> alert` and the view shows it while
// it is set. It is a value, so that tests state it like any other field.
template <class ButtonAction>
struct AlertState {
  std::string title;
  std::string message;
  std::vector<AlertButton<ButtonAction>> buttons;
  friend bool operator==(const AlertState&, const AlertState&) = default;
};

// The alert was closed without a button that has an action (Escape, the
// window's close button, a button without action).
struct AlertDismissed {
  friend bool operator==(AlertDismissed, AlertDismissed) = default;
};

// What an alert sends: dismissed, or the action of the button pressed. The
// feature's action carries it in a case `struct Alert {
// PresentationAction<ButtonAction> action; };`.
template <class ButtonAction>
using PresentationAction = std::variant<AlertDismissed, ButtonAction>;

// What a view sends when `button` is pressed.
template <class ButtonAction>
PresentationAction<ButtonAction> pressed(const AlertButton<ButtonAction>& button) {
  if (button.action)
    return PresentationAction<ButtonAction>{std::in_place_index<1>, *button.action};
  return PresentationAction<ButtonAction>{std::in_place_index<0>};
}

// The presentation rule of the alert on `AlertField` whose actions travel in
// `Case`, around the feature's reducer `reducer`: an alert action clears the
// alert before `reducer` sees it (so a reducer that answers with a new alert
// keeps that one). An alert action while no alert is presented is stale (a
// second press before the first was processed) and is dropped unseen.
template <auto AlertField, class Case, class Reducer>
auto presentingAlert(Reducer reducer) {
  return [reducer = std::move(reducer)](
             auto& state,
             const auto& action) mutable -> Effect<std::remove_cvref_t<decltype(action)>> {
    if (std::holds_alternative<Case>(action)) {
      auto& alert = state.*AlertField;
      if (!alert) return {};
      alert.reset();
    }
    return reducer(state, action);
  };
}

}  // namespace orvane
