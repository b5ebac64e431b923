#pragma once

// The test executable run as `<itself> --serve-appearance-portal <bus
// address> <colour scheme>`: the desktop portal's colour scheme (0 no
// preference, 1 dark, 2 light) served on that bus until the process is
// ended, so that the application under test follows a desktop in that
// appearance. It prints "ready" once the portal answers. Each line "0", "1"
// or "2" on its standard input switches the scheme as a desktop does while
// programs run (the portal announces it with SettingChanged), answered with
// "switched <scheme>" once announced.
namespace orvane::testing {

inline constexpr const char* kServeAppearancePortalArgument = "--serve-appearance-portal";

// Exit status 1 when the portal cannot be served; otherwise runs until ended.
int serveAppearancePortal(int argc, char** argv);

}  // namespace orvane::testing
