/*
 * Serves a fixed firmware catalog for one keyboard model from memory. The constructor builds the
 * updater package once, for the latest version. releases() lists that package together with a
 * dongle entry. download() waits 200 ms through the stop token, then returns the same package
 * whichever release is asked for.
 */
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"

#include <chrono>
#include <cstdio>

#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"

namespace orvane {

namespace {

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

SimulatedFirmwareCatalog::SimulatedFirmwareCatalog(const KeyboardModel& model,
                                                   std::uint16_t latestVersion)
    : latestVersion_(latestVersion),
      catalogName_(model.catalogName.value_or("SIMULATED_" + hex4(model.productID))),
      updater_(SyntheticUpdater::package(model, latestVersion)) {}

std::string SimulatedFirmwareCatalog::downloadURL(std::string_view path) {
  return "https://" + std::string(downloadHost) + std::string(path);
}

std::vector<FirmwareRelease> SimulatedFirmwareCatalog::releases(std::stop_token) {
  const std::string version = hex4(latestVersion_);
  std::string versionName;
  for (char digit : version) {
    if (!versionName.empty()) versionName += '.';
    versionName += digit;
  }
  const std::string name = catalogName_ + "_" + version;
  return {
      FirmwareRelease(name, 51, version, versionName, downloadURL("/" + name + ".exe"),
                      SyntheticUpdater::md5(updater_), false),
      FirmwareRelease(catalogName_ + "_DONGLE_" + version, 52, version, "dongle",
                      downloadURL("/dongle.exe"), "00", false),
  };
}

std::vector<std::uint8_t> SimulatedFirmwareCatalog::download(const FirmwareRelease&,
                                                             std::stop_token stop) {
  sleepFor(std::chrono::milliseconds(200), stop);
  return updater_;
}

}  // namespace orvane
