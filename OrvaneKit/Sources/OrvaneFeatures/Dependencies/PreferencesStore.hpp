#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// One preferences domain: a JSON value per key. The user settings live in
// it. In the application it is the JSON preferences file of the shared
// locations' preferences domain (the application's identifier, with
// ".simulation" in simulation, so that a simulated run never changes the
// user's real settings); tests and previews use InMemoryPreferencesStore.
//
// Implementations are thread-safe. value() never throws: a missing or
// unreadable domain has no values. setValue() may throw OrvaneError::storage.
class PreferencesStore {
 public:
  virtual ~PreferencesStore() = default;

  virtual std::optional<Json> value(std::string_view key) const = 0;
  virtual void setValue(std::string_view key, Json value) = 0;

  // A store over any value with the same two members, such as the adapters'
  // JsonFilePreferences, so that the composition root needs no class of its
  // own to hand that store to the features.
  template <class Backend>
  static std::shared_ptr<PreferencesStore> wrapping(Backend backend);
};

namespace detail {

template <class Backend>
class WrappedPreferencesStore final : public PreferencesStore {
 public:
  explicit WrappedPreferencesStore(Backend backend) : backend_(std::move(backend)) {}

  std::optional<Json> value(std::string_view key) const override { return backend_.value(key); }
  void setValue(std::string_view key, Json value) override {
    backend_.setValue(key, std::move(value));
  }

 private:
  Backend backend_;
};

}  // namespace detail

template <class Backend>
std::shared_ptr<PreferencesStore> PreferencesStore::wrapping(Backend backend) {
  return std::make_shared<detail::WrappedPreferencesStore<Backend>>(std::move(backend));
}

}  // namespace orvane
