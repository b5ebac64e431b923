#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>

namespace orvane {

// The readable name of a type ("ConfigurationFeature::Refresh"), without the
// project's namespace, for the messages of tests and issues.
std::string readableTypeName(const std::type_info& type);

template <class T>
std::string readableTypeName() {
  return readableTypeName(typeid(T));
}

namespace detail {
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
}  // namespace detail

// Names the case of an action, and of the child actions it carries in a member
// `action`: "AppFeature::Detail(KeyboardFeature::Configuration(
// ConfigurationFeature::Refresh))". Payloads are not shown.
template <class A>
std::string describeAction(const A& action) {
  if constexpr (detail::IsVariant<A>::value) {
    return std::visit([](const auto& chosen) { return describeAction(chosen); }, action);
  } else if constexpr (requires { action.action; }) {
    return readableTypeName<A>() + "(" + describeAction(action.action) + ")";
  } else {
    return readableTypeName<A>();
  }
}

}  // namespace orvane
