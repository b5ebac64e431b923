#pragma once

// The test executable run as `<itself> --grab-screen <file.png> <x> <y>
// <width> <height>`: a client of the X server in DISPLAY that writes that
// part of its screen (the root window, as the server shows it) to a PNG.
// Run as a program of its own, so that the test process stays no client of
// the display.
namespace orvane::testing {

inline constexpr const char* kGrabScreenArgument = "--grab-screen";

// Exit status 0 when the file was written, 1 otherwise.
int grabScreen(int argc, char** argv);

}  // namespace orvane::testing
