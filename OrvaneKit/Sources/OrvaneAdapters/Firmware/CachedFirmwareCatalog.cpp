#include "OrvaneAdapters/Firmware/CachedFirmwareCatalog.hpp"

#include <stdexcept>
#include <utility>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"

namespace orvane {

CachedFirmwareCatalog::CachedFirmwareCatalog(std::shared_ptr<FirmwareCatalogPort> base,
                                             std::chrono::nanoseconds ttl, Now now)
    : base_(std::move(base)), ttl_(ttl), now_(std::move(now)) {
  if (!base_) throw std::invalid_argument("CachedFirmwareCatalog needs a base catalog");
  if (!now_) throw std::invalid_argument("CachedFirmwareCatalog needs a clock");
}

CachedFirmwareCatalog::~CachedFirmwareCatalog() {
  std::vector<Request> requests;
  {
    std::lock_guard lock(mutex_);
    requests = std::move(requests_);
  }
  // Destroying a jthread requests its stop and joins it; outside the lock,
  // since a finishing request takes it.
  requests.clear();
}

std::vector<FirmwareRelease> CachedFirmwareCatalog::releases(std::stop_token stop) {
  checkCancellation(stop);
  const auto now = now_();
  Result slot;
  std::uint64_t waiterID = 0;
  {
    std::lock_guard lock(mutex_);
    // An entry whose expiry is now counts as expired.
    if (cached_ && now < cached_->expires) return cached_->releases;
    checkCancellation(stop);
    waiterID = nextID_++;
    if (!flight_) {
      // Built whole: clang rejects emplace() for a nested type with member
      // initializers inside the class that holds it.
      flight_.emplace(Flight{});
      flight_->id = nextID_++;
      try {
        startFlight(*flight_);
      } catch (...) {
        // No thread, no flight: nobody may wait for an answer that never comes.
        flight_.reset();
        throw;
      }
    }
    flight_->waiters.emplace(waiterID, slot);
  }
  try {
    auto releases = slot.wait(stop);
    // An answer that arrives after the caller gave up is dropped.
    checkCancellation(stop);
    return releases;
  } catch (const CancellationError&) {
    cancelWaiter(waiterID);
    throw;
  }
}

std::size_t CachedFirmwareCatalog::waiterCount() const {
  std::lock_guard lock(mutex_);
  return flight_ ? flight_->waiters.size() : 0;
}

std::size_t CachedFirmwareCatalog::runningRequests() const {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const auto& request : requests_) running += request.done->load() ? 0 : 1;
  return running;
}

void CachedFirmwareCatalog::startFlight(Flight& flight) {
  std::erase_if(requests_, [](const Request& request) { return request.done->load(); });

  auto done = std::make_shared<std::atomic<bool>>(false);
  // The request carries the first caller's trace context and origin, under
  // the flight's own stop token.
  std::jthread thread(
      [this, flightID = flight.id, done, context = TaskContext::capture()](std::stop_token stop) {
        {
          TaskContext::Scope scope(TaskContext{stop, context.traceContext, context.origin});
          std::optional<std::vector<FirmwareRelease>> releases;
          std::exception_ptr error;
          try {
            releases = base_->releases(stop);
            if (stop.stop_requested()) throw CancellationError{};
          } catch (...) {
            // Handed to every waiter of the flight, which rethrows it.
            releases.reset();
            error = std::current_exception();
          }
          finishFlight(flightID, std::move(releases), error);
        }
        done->store(true);
      });
  flight.stop = thread.get_stop_source();
  requests_.push_back(Request{std::move(done), std::move(thread)});
}

void CachedFirmwareCatalog::finishFlight(std::uint64_t flightID,
                                         std::optional<std::vector<FirmwareRelease>> releases,
                                         std::exception_ptr error) {
  const auto expires = releases ? now_() + ttl_ : ContinuousClock::time_point{};
  std::map<std::uint64_t, Result> waiters;
  {
    std::lock_guard lock(mutex_);
    // The answer of an abandoned flight touches nothing.
    if (!flight_ || flight_->id != flightID) return;
    waiters = std::move(flight_->waiters);
    flight_.reset();
    if (releases) cached_ = Cached{*releases, expires};
  }
  for (auto& [id, slot] : waiters) {
    if (releases) {
      slot.succeed(*releases);
    } else {
      slot.fail(error);
    }
  }
}

void CachedFirmwareCatalog::cancelWaiter(std::uint64_t waiterID) {
  std::optional<Result> slot;
  std::stop_source abandoned = std::stop_source(std::nostopstate);
  {
    std::lock_guard lock(mutex_);
    if (!flight_) return;
    auto found = flight_->waiters.find(waiterID);
    if (found == flight_->waiters.end()) return;
    slot = found->second;
    flight_->waiters.erase(found);
    if (flight_->waiters.empty()) {
      abandoned = flight_->stop;
      flight_.reset();
    }
  }
  slot->cancel();
  // Stop callbacks of the request run here, outside the lock.
  if (abandoned.stop_possible()) abandoned.request_stop();
}

}  // namespace orvane
