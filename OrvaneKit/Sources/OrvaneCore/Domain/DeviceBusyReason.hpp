#pragma once

#include <string_view>

namespace orvane {

// Why another holder has a keyboard's lock.
enum class DeviceBusyReason { updatingFirmware, inUse };

std::string_view toString(DeviceBusyReason reason);

}  // namespace orvane
