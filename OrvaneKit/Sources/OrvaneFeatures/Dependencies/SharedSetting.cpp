#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

struct SharedSetting::Observer {
  // Held for the whole of a call, so that ending the observation from
  // another thread waits for a running call. Recursive, so that a callback
  // may change the setting or end its own observation.
  std::recursive_mutex callMutex;
  // The thread inside the callback, if any: the one holding callMutex.
  std::atomic<std::thread::id> caller{};
  std::function<void(bool)> onChange;  // guarded by callMutex
  bool active = true;                  // guarded by callMutex
};

struct SharedSetting::Cell {
  Cell(std::shared_ptr<PreferencesStore> store, std::string key, bool defaultValue, bool value)
      : store(std::move(store)), key(std::move(key)), defaultValue(defaultValue), value(value) {}

  const std::shared_ptr<PreferencesStore> store;
  const std::string key;
  const bool defaultValue;

  // Held across a change and its write to the store, so that the store ends
  // with the value the cell ends with.
  std::mutex writeMutex;
  mutable std::mutex mutex;
  bool value;                              // guarded by mutex
  std::optional<std::string> saveFailure;  // guarded by mutex
  std::uint64_t nextObserverID = 0;
  std::map<std::uint64_t, std::shared_ptr<Observer>> observers;  // guarded by mutex

  bool current() const {
    std::lock_guard lock(mutex);
    return value;
  }
};

namespace {

bool storedFlag(const PreferencesStore& store, const std::string& key, bool defaultValue) {
  const std::optional<Json> stored = store.value(key);
  return stored && stored->is_boolean() ? stored->get<bool>() : defaultValue;
}

}  // namespace

SharedSetting::SharedSetting()
    : cell_(std::make_shared<Cell>(nullptr, std::string(), false, false)) {}

SharedSetting SharedSetting::detached(std::string key, bool value) {
  return SharedSetting(std::make_shared<Cell>(nullptr, std::move(key), value, value));
}

SharedSetting::SharedSetting(std::shared_ptr<PreferencesStore> store, std::string key,
                             bool defaultValue) {
  const bool value = store ? storedFlag(*store, key, defaultValue) : defaultValue;
  cell_ = std::make_shared<Cell>(std::move(store), std::move(key), defaultValue, value);
}

const std::string& SharedSetting::key() const { return cell_->key; }

bool SharedSetting::defaultValue() const { return cell_->defaultValue; }

bool SharedSetting::value() const { return cell_->current(); }

std::optional<std::string> SharedSetting::saveFailure() const {
  std::lock_guard lock(cell_->mutex);
  return cell_->saveFailure;
}

void SharedSetting::set(bool value) const {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard write(cell_->writeMutex);
    {
      std::lock_guard lock(cell_->mutex);
      if (cell_->value == value) return;
      cell_->value = value;
      targets.reserve(cell_->observers.size());
      for (const auto& [id, observer] : cell_->observers) targets.push_back(observer);
    }
    if (cell_->store) {
      std::optional<std::string> failure;
      try {
        cell_->store->setValue(cell_->key, Json(value));
      } catch (const OrvaneError& error) {
        // The preferences file cannot be written: every holder still sees
        // the change for this run, and the next launch reads the old value.
        failure = message(error);
      }
      std::lock_guard lock(cell_->mutex);
      cell_->saveFailure = std::move(failure);
    }
  }
  for (const auto& observer : targets) {
    std::lock_guard call(observer->callMutex);
    if (!observer->active) continue;
    const std::thread::id previous = observer->caller.exchange(std::this_thread::get_id());
    struct RestoreCaller {
      Observer& observer;
      std::thread::id previous;
      ~RestoreCaller() { observer.caller.store(previous); }
    } restore{*observer, previous};
    observer->onChange(cell_->current());
  }
}

SharedSetting::Observation SharedSetting::observe(std::function<void(bool)> onChange) const {
  auto observer = std::make_shared<Observer>();
  observer->onChange = std::move(onChange);
  Observation observation;
  {
    std::lock_guard lock(cell_->mutex);
    observation.id_ = cell_->nextObserverID++;
    cell_->observers.emplace(observation.id_, observer);
  }
  observation.cell_ = cell_;
  observation.observer_ = std::move(observer);
  return observation;
}

SharedSetting::Observation& SharedSetting::Observation::operator=(Observation&& other) noexcept {
  if (this != &other) {
    cancel();
    cell_ = std::move(other.cell_);
    id_ = other.id_;
    observer_ = std::move(other.observer_);
  }
  return *this;
}

void SharedSetting::Observation::cancel() {
  if (!observer_) return;
  if (auto cell = cell_.lock()) {
    std::shared_ptr<Observer> removed;
    std::lock_guard lock(cell->mutex);
    auto found = cell->observers.find(id_);
    if (found != cell->observers.end()) {
      removed = std::move(found->second);
      cell->observers.erase(found);
    }
  }
  {
    std::lock_guard call(observer_->callMutex);
    observer_->active = false;
    // Inside its own callback the function is running: it goes with the
    // observer once that call has returned.
    if (observer_->caller.load() != std::this_thread::get_id()) observer_->onChange = nullptr;
  }
  observer_.reset();
  cell_.reset();
}

bool operator==(const SharedSetting& a, const SharedSetting& b) {
  return a.cell_ == b.cell_ || (a.key() == b.key() && a.value() == b.value());
}

}  // namespace orvane
