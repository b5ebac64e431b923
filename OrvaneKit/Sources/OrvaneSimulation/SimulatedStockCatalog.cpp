/*
 * Adds one stock release to a simulated firmware catalog and serves downloads for both. releases
 * appends a freshly built stock release after the base list. download picks the stock updater or
 * the base's updater by release name.
 */
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"

#include <chrono>
#include <string>

#include "OrvaneCore/Concurrency/Sleep.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SyntheticUpdater.hpp"

namespace orvane {

SimulatedStockCatalog::SimulatedStockCatalog(SimulatedFirmwareCatalog base)
    : base_(std::move(base)) {}

FirmwareRelease SimulatedStockCatalog::stockRelease() {
  const std::string name(SimulatedCustomFirmware::stockCatalogName);
  // The checksum is the MD5 of the same stock updater bytes that download returns, so a download
  // of this release matches its own entry.
  return FirmwareRelease(name, 51, "0117", "0.1.1.7",
                         SimulatedFirmwareCatalog::downloadURL("/" + name + ".exe"),
                         SyntheticUpdater::md5(SimulatedCustomFirmware::stockUpdater()), false);
}

std::vector<FirmwareRelease> SimulatedStockCatalog::releases(std::stop_token stop) {
  FirmwareRelease stock = stockRelease();
  // The stock release is built first; if the base throws, it is simply dropped.
  auto list = base_.releases(std::move(stop));
  list.push_back(std::move(stock));
  return list;
}

std::vector<std::uint8_t> SimulatedStockCatalog::download(const FirmwareRelease& release,
                                                          std::stop_token stop) {
  // The choice is made before the 200 ms wait, which only delays the result.
  const bool isStock = release.name() == SimulatedCustomFirmware::stockCatalogName;
  sleepFor(std::chrono::milliseconds(200), stop);
  return isStock ? SimulatedCustomFirmware::stockUpdater() : base_.updater();
}

}  // namespace orvane
