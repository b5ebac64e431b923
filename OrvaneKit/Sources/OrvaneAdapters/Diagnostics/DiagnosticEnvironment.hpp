#pragma once

#include <string>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// The application that produced a diagnostic export, as its manifest records
// it. Computed once per process by the composition root.
struct DiagnosticEnvironment {
  std::string appVersion;    // filtered by safeDiagnosticText, at most 64 characters
  std::string appBuild;      // the same
  std::string osVersion;     // "major.minor.patch" of the running kernel
  std::string architecture;  // "x86_64" or "arm64": what the program is built for
  bool simulated = false;

  // The running process's environment from the application's version texts.
  static DiagnosticEnvironment current(std::string_view appVersion, std::string_view appBuild,
                                       bool simulated);

  // The first three numbers of a kernel release text, missing ones as 0:
  // "6.1.0-18-amd64" gives "6.1.0", "5.15" gives "5.15.0", "" gives "0.0.0".
  static std::string kernelVersion(std::string_view release);

  // The architecture the program is built for.
  static std::string_view buildArchitecture();

  friend bool operator==(const DiagnosticEnvironment&, const DiagnosticEnvironment&) = default;
};

// Keeps only ASCII letters, digits, ".", "-" and "_", in their order; every
// other character (each Unicode scalar, or invalid byte) is dropped.
std::string safeDiagnosticText(std::string_view text);

// The environment object of "manifest.json": "app_build", "app_version",
// "architecture", "os_version", "simulated".
void to_json(Json& json, const DiagnosticEnvironment& value);
void from_json(const Json& json, DiagnosticEnvironment& value);

}  // namespace orvane
