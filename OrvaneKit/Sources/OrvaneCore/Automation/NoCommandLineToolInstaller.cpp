/*
 * Holds the one out-of-line installer operation: install always throws
 * AutomationSetupError::noCommandLineTool.
 */
#include "OrvaneCore/Automation/NoCommandLineToolInstaller.hpp"

#include "OrvaneCore/Automation/AutomationSetupError.hpp"

namespace orvane {

void NoCommandLineToolInstaller::install() { throw AutomationSetupError::noCommandLineTool(); }

}  // namespace orvane
