#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"
#include "OrvaneSimulation/SimulatedFirmwareCatalog.hpp"

namespace orvane {

// The catalog and downloader of simulation: the releases of a simulated
// firmware catalog followed by the custom-firmware lab's stock release
// "QV_TAROK75_WIRELESS_0117", whose download is the stock updater.
class SimulatedStockCatalog final : public FirmwareCatalogPort, public FirmwareDownloadPort {
 public:
  explicit SimulatedStockCatalog(SimulatedFirmwareCatalog base);

  const SimulatedFirmwareCatalog& base() const noexcept { return base_; }

  // The stock release, built on every call.
  static FirmwareRelease stockRelease();

  // The base's releases, then the stock release; the base's errors pass on.
  std::vector<FirmwareRelease> releases(std::stop_token stop) override;
  // After 0.2 s: the stock updater for a release named exactly like the stock
  // release (case-sensitive), the base's package for any other.
  std::vector<std::uint8_t> download(const FirmwareRelease& release, std::stop_token stop) override;

 private:
  SimulatedFirmwareCatalog base_;
};

}  // namespace orvane
