#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "OrvaneCore/Concurrency/ContinuousClock.hpp"
#include "OrvaneCore/Concurrency/Reply.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"

namespace orvane {

// Fronts a catalog: a successful answer is served for `ttl` on the
// continuous clock, and callers that find no fresh answer share one request
// to the base catalog (a "flight"). Failures are never cached.
//
// The request runs on a thread of its own, so a caller that gives up never
// cancels it while others still wait; when the last waiter of a flight gives
// up, the request is cancelled and whatever it still delivers is ignored.
// The destructor cancels the requests still running and joins their threads.
class CachedFirmwareCatalog final : public FirmwareCatalogPort {
 public:
  using Now = std::function<ContinuousClock::time_point()>;

  CachedFirmwareCatalog(std::shared_ptr<FirmwareCatalogPort> base, std::chrono::nanoseconds ttl,
                        Now now = &ContinuousClock::now);
  ~CachedFirmwareCatalog() override;
  CachedFirmwareCatalog(const CachedFirmwareCatalog&) = delete;
  CachedFirmwareCatalog& operator=(const CachedFirmwareCatalog&) = delete;

  // Fails with the base catalog's error; a caller whose `stop` is requested
  // gets CancellationError, also when a fresh answer is cached or the answer
  // arrives after the request to stop.
  std::vector<FirmwareRelease> releases(std::stop_token stop) override;

  // Callers waiting for the request in progress (0 when none is).
  std::size_t waiterCount() const;
  // Requests to the base catalog still running, abandoned ones included.
  std::size_t runningRequests() const;

 private:
  using Result = Reply<std::vector<FirmwareRelease>>;

  struct Cached {
    std::vector<FirmwareRelease> releases;
    ContinuousClock::time_point expires;
  };
  struct Flight {
    std::uint64_t id = 0;
    std::stop_source stop;
    std::map<std::uint64_t, Result> waiters;
  };

  // Starts the request of the flight just made; called with the lock held.
  void startFlight(Flight& flight);
  void finishFlight(std::uint64_t flightID, std::optional<std::vector<FirmwareRelease>> releases,
                    std::exception_ptr error);
  void cancelWaiter(std::uint64_t waiterID);

  const std::shared_ptr<FirmwareCatalogPort> base_;
  const std::chrono::nanoseconds ttl_;
  const Now now_;

  mutable std::mutex mutex_;
  std::optional<Cached> cached_;
  std::optional<Flight> flight_;
  std::uint64_t nextID_ = 1;
  // The threads of flights, finished or abandoned ones included until the
  // next flight starts; joined by the destructor.
  struct Request {
    std::shared_ptr<std::atomic<bool>> done;
    std::jthread thread;
  };
  std::vector<Request> requests_;
};

}  // namespace orvane
