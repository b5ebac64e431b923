#pragma once

#include <functional>
#include <memory>

namespace orvane {

// One firmware write's place among the writes that a quit waits for, held
// from the moment the user confirms the write until the write has ended.
// Copies share the place (an effect that carries it may be copied); it is
// given back once, when the last copy goes, on that copy's thread.
class FirmwareWritePermit {
 public:
  // What a screen shows when its write got no permit: a quit has begun.
  static constexpr const char* kRefusedText =
      "ORVANE Ruzezuv 正在退出，固件没有写入，键盘保持原样。";

  // `giveBack` runs once, when the place is given back; it must not throw.
  explicit FirmwareWritePermit(std::function<void()> giveBack);

 private:
  class Place;
  std::shared_ptr<const Place> place_;
};

}  // namespace orvane
