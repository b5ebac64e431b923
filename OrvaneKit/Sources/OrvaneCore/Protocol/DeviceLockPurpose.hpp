#pragma once

#include <string_view>

namespace orvane {

// Why a process holds a keyboard's device lock. A lock implementation may
// answer other processes by it: a keyboard held for a firmware update is
// refused at once instead of being waited for.
enum class DeviceLockPurpose {
  session,         // the use of one channel: status, battery, configuration reads and writes
  firmwareUpdate,  // a firmware update of the keyboard
};

// The case name ("session", "firmwareUpdate").
std::string_view toString(DeviceLockPurpose purpose);

}  // namespace orvane
