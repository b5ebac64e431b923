/*
 * Keeps the give-back callback in one non-copyable place that every copy of a permit shares. When
 * the last copy is destroyed, the place is destroyed with it, and its destructor runs the callback
 * once.
 */
#include "OrvaneCore/Firmware/FirmwareWritePermit.hpp"

#include <utility>

namespace orvane {

class FirmwareWritePermit::Place {
 public:
  explicit Place(std::function<void()> giveBack) : giveBack_(std::move(giveBack)) {}
  ~Place() {
    if (giveBack_) giveBack_();
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  std::function<void()> giveBack_;
};

FirmwareWritePermit::FirmwareWritePermit(std::function<void()> giveBack)
    : place_(std::make_shared<const Place>(std::move(giveBack))) {}

}  // namespace orvane
