#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"

namespace orvane {

// Stands in for the maker's driver-list service and the package download in
// simulation: two official-looking releases for one model (the firmware and
// a "dongle" release), and one synthetic updater package as the answer to
// every download, whatever release is asked for. The package matches the
// first release's MD5 only. Immutable; usable from any thread at once.
class SimulatedFirmwareCatalog final : public FirmwareCatalogPort, public FirmwareDownloadPort {
 public:
  // A host under ".invalid", which never resolves: nothing fetches these
  // locations in simulation.
  static constexpr std::string_view downloadHost = "firmware.orvane-simulation.invalid";

  // Builds the updater package once. The catalog name is the model's, else
  // "SIMULATED_" and the product ID as "%04X".
  SimulatedFirmwareCatalog(const KeyboardModel& model, std::uint16_t latestVersion);

  std::uint16_t latestVersion() const noexcept { return latestVersion_; }
  const std::string& catalogName() const noexcept { return catalogName_; }
  const std::vector<std::uint8_t>& updater() const noexcept { return updater_; }

  // "https://" + downloadHost + path.
  static std::string downloadURL(std::string_view path);

  // The two releases, built afresh on each call; never fails.
  std::vector<FirmwareRelease> releases(std::stop_token stop) override;
  // After 0.2 s, the updater package; CancellationError when `stop` is
  // requested during the wait.
  std::vector<std::uint8_t> download(const FirmwareRelease& release, std::stop_token stop) override;

 private:
  std::uint16_t latestVersion_;
  std::string catalogName_;
  std::vector<std::uint8_t> updater_;
};

}  // namespace orvane
