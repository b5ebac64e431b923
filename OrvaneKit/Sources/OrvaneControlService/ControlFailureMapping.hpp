#pragma once

#include <exception>

#include "OrvaneControl/ControlFailure.hpp"

namespace orvane {

// The failure reply of any error the control service meets: a ControlFailure
// as it is; an AutomationError or OrvaneError with the code of its case
// ("ambiguousKeyboard" with the candidates, a firmware update in progress as
// "firmwareUpdateInProgress" whichever of the two reports it, device faults
// without a code of their own as "deviceError"); anything else as
// "internalError". The message is the error's user-facing text.
ControlFailure controlFailure(const std::exception& error);

}  // namespace orvane
