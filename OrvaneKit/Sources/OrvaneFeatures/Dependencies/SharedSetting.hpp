#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvaneFeatures/Dependencies/PreferencesStore.hpp"

namespace orvane {

// A Boolean user setting shared by reference: every copy is a handle to one
// cell, so a state, the tray label and a page that hold it all see a change
// at once. A cell bound to a key of a preferences store reads the stored
// value when it is made (anything but a JSON boolean reads as the default)
// and writes every change through to the store; a store that cannot write
// keeps the old stored value, and the cell keeps the new one for this run and
// holds the reason, so that the settings window can say the change will not
// outlive the run.
//
// All members may be called from any thread. Observers are called on the
// thread that changed the value, outside the cell's lock, with the value
// current at the call; a view posts from there to its own thread.
class SharedSetting {
  struct Cell;
  struct Observer;

 public:
  // Ends an observation when destroyed or cancelled. Once that returns, its
  // callback is not running and is never called again, except that a
  // callback ending its own observation finishes the call it is in.
  // Callbacks must therefore not wait for a thread that may be ending their
  // observation.
  class Observation {
   public:
    Observation() = default;
    Observation(Observation&& other) noexcept = default;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation() { cancel(); }

    void cancel();

   private:
    friend class SharedSetting;

    std::weak_ptr<Cell> cell_;
    std::uint64_t id_ = 0;
    std::shared_ptr<Observer> observer_;
  };

  // A cell of its own, bound to no store, holding false under no key: for a
  // state made without the dependency container. It shares nothing.
  SharedSetting();
  // A cell bound to no store, holding `value`.
  static SharedSetting detached(std::string key, bool value);
  // The cell of `key` in `store`, holding the stored value when that is a
  // boolean, else `defaultValue`. The store is read here, once: the cell is
  // the one writer of the key in this process.
  SharedSetting(std::shared_ptr<PreferencesStore> store, std::string key, bool defaultValue);

  const std::string& key() const;
  bool defaultValue() const;
  bool value() const;

  // Changes the value for every holder, stores it and calls the observers;
  // setting the value it holds does nothing. Never throws: a failed store is
  // kept as saveFailure().
  void set(bool value) const;

  // The user message of the last write that the store refused, until a
  // later write succeeds. The observers see it with the change that failed.
  std::optional<std::string> saveFailure() const;

  // Calls `onChange` after every change until the observation ends.
  [[nodiscard]] Observation observe(std::function<void(bool)> onChange) const;

  // Two settings are equal when they have the same key and hold the same
  // value now (two handles of one cell always are).
  friend bool operator==(const SharedSetting& a, const SharedSetting& b);

 private:
  explicit SharedSetting(std::shared_ptr<Cell> cell) : cell_(std::move(cell)) {}

  std::shared_ptr<Cell> cell_;
};

}  // namespace orvane
