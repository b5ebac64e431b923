#pragma once

#include <type_traits>
#include <utility>

namespace orvane {

// A parent feature holds each child's state in a field and carries the
// child's actions in one case of its own action: a struct whose one member is
// `action`, the child's action:
//
//   struct Settings { SettingsFeature::Action action; };
//   using Action = std::variant<..., Settings, ...>;
//
// The composition helpers (scope, ifLet) and the scoped view stores name a
// child by that field and that case: scope<&State::settings, Settings>(...).
namespace scoping {

template <class Pointer>
struct Field;
template <class Owner, class Member>
struct Field<Member Owner::*> {
  using OwnerType = Owner;
  using Type = Member;
};

// The type of the field a member pointer names.
template <auto FieldPointer>
using FieldType = typename Field<decltype(FieldPointer)>::Type;

// The child action a case carries.
template <class Case>
using CaseAction = std::remove_cvref_t<decltype(std::declval<const Case&>().action)>;

// Wraps a child's action into the parent's action.
template <class ParentAction, class Case>
ParentAction embed(CaseAction<Case> action) {
  return ParentAction{Case{std::move(action)}};
}

}  // namespace scoping
}  // namespace orvane
