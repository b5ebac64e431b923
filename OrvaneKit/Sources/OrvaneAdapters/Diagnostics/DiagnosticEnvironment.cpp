/*
 * Builds the diagnostic environment record. App version and build are filtered to a small ASCII
 * set and cut to 64 characters, the kernel release is reduced to three numbers, and the
 * architecture is fixed at compile time. The record converts to and from JSON under fixed
 * snake-case keys.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticEnvironment.hpp"

#include <sys/utsname.h>

#include <cstdint>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

constexpr std::size_t kMaximumVersionCharacters = 64;

bool isSafe(char character) {
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
         (character >= 'A' && character <= 'Z') || character == '.' || character == '-' ||
         character == '_';
}

}  // namespace

std::string safeDiagnosticText(std::string_view text) {
  // Every kept character is ASCII, so dropping each byte outside the set
  // drops exactly the scalars outside it (and any byte that is no UTF-8).
  std::string result;
  for (char character : text) {
    // For example, "1.2 (beta)" becomes "1.2beta".
    if (isSafe(character)) result.push_back(character);
  }
  return result;
}

std::string DiagnosticEnvironment::kernelVersion(std::string_view release) {
  std::string result;
  std::size_t position = 0;
  bool more = true;
  // Always three numbers: "6.5.0-21-generic" gives "6.5.0", "5.15" gives "5.15.0", and an empty
  // release gives "0.0.0".
  for (int index = 0; index < 3; ++index) {
    std::uint64_t number = 0;
    std::size_t digits = 0;
    if (more) {
      // Nine digits at most, so the value cannot overflow; a longer run ends
      // the version there.
      while (position < release.size() && release[position] >= '0' && release[position] <= '9' &&
             digits < 9) {
        number = number * 10 + static_cast<std::uint64_t>(release[position] - '0');
        ++position;
        ++digits;
      }
      // A number not followed by a dot stops the parsing, and the remaining fields print as 0, so
      // "1234567890.1" gives "123456789.0.0".
      more = digits > 0 && position < release.size() && release[position] == '.';
      if (more) ++position;
    }
    if (index > 0) result += '.';
    result += std::to_string(number);
  }
  return result;
}

// Chosen by the compiler's target macros, so it reflects the target the binary was built for.
std::string_view DiagnosticEnvironment::buildArchitecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

DiagnosticEnvironment DiagnosticEnvironment::current(std::string_view appVersion,
                                                     std::string_view appBuild, bool simulated) {
  DiagnosticEnvironment environment;
  // Filtered first and cut afterwards, so all 64 characters are kept ones; a shorter text is kept
  // whole.
  environment.appVersion = safeDiagnosticText(appVersion).substr(0, kMaximumVersionCharacters);
  environment.appBuild = safeDiagnosticText(appBuild).substr(0, kMaximumVersionCharacters);
  utsname names{};
  // A failing uname reads as an empty release, so osVersion becomes "0.0.0".
  environment.osVersion = kernelVersion(::uname(&names) == 0 ? names.release : "");
  environment.architecture = std::string(buildArchitecture());
  environment.simulated = simulated;
  return environment;
}

void to_json(Json& json, const DiagnosticEnvironment& value) {
  // The keys are spelled in snake case here directly and match the ones from_json reads below.
  json = Json{{"app_build", value.appBuild},
              {"app_version", value.appVersion},
              {"architecture", value.architecture},
              {"os_version", value.osVersion},
              {"simulated", value.simulated}};
}

void from_json(const Json& json, DiagnosticEnvironment& value) {
  value.appBuild = json::read<std::string>(json, "app_build");
  value.appVersion = json::read<std::string>(json, "app_version");
  value.architecture = json::read<std::string>(json, "architecture");
  value.osVersion = json::read<std::string>(json, "os_version");
  value.simulated = json::read<bool>(json, "simulated");
}

}  // namespace orvane
