#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// A view's subscription to a store's state changes; it ends when the
// Observation is destroyed (or end() is called), also when the store has gone
// first. Move-only.
class Observation {
 public:
  Observation() = default;
  explicit Observation(std::function<void()> end) : end_(std::move(end)) {}
  Observation(Observation&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
  Observation& operator=(Observation&& other) noexcept {
    if (this != &other) {
      end();
      end_ = std::exchange(other.end_, nullptr);
    }
    return *this;
  }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  ~Observation() { end(); }

  void end() {
    if (auto ending = std::exchange(end_, nullptr)) ending();
  }

 private:
  std::function<void()> end_;
};

// The callbacks of a store's observers. An observer added or ended during a
// notification takes effect at once: an ended one is not called any more, an
// added one from the next notification on.
class ObserverList {
 public:
  ObserverList();

  Observation add(std::function<void()> callback);
  void notify() const;
  std::size_t count() const;

 private:
  struct Registry;
  std::shared_ptr<Registry> registry_;
};

}  // namespace orvane
