#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/KeyboardDiscoveryPort.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"

namespace orvane::testing {

// A catalog whose releases the test sets; it can be told to fail.
class FakeCatalog final : public FirmwareCatalogPort {
 public:
  std::vector<FirmwareRelease> list;
  std::optional<OrvaneError> error;
  std::vector<FirmwareRelease> releases(std::stop_token stop) override {
    checkCancellation(stop);
    if (error) throw *error;
    return list;
  }
};

// Serves the files the test put in, by release name, and notes what was
// downloaded; it can be told to fail.
class FakeDownloader final : public FirmwareDownloadPort {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> downloaded;
  std::optional<OrvaneError> error;
  std::vector<std::uint8_t> download(const FirmwareRelease& release,
                                     std::stop_token stop) override {
    checkCancellation(stop);
    if (error) throw *error;
    downloaded.push_back(release.name());
    return files.at(release.name());
  }
};

// Answers each listing with the script's list for that call (0-based).
class ScriptedDiscovery final : public KeyboardDiscoveryPort {
 public:
  std::function<std::vector<KeyboardSummary>(int call)> script = [](int) {
    return std::vector<KeyboardSummary>{};
  };
  int calls = 0;
  std::vector<KeyboardSummary> keyboards() override { return script(calls++); }
  AsyncStream<std::vector<KeyboardSummary>> updates() override { return {}; }
};

}  // namespace orvane::testing
