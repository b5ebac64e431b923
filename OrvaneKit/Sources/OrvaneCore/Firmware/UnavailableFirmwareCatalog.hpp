#pragma once

#include "OrvaneCore/Firmware/FirmwareCatalogPort.hpp"
#include "OrvaneCore/Firmware/FirmwareDownloadPort.hpp"

namespace orvane {

// The catalog and downloader of the command-line tool, which does no
// firmware work: every call fails with OrvaneError::network pointing the user
// to the application.
class UnavailableFirmwareCatalog final : public FirmwareCatalogPort, public FirmwareDownloadPort {
 public:
  static constexpr const char* kText = "命令行不提供固件升级，请在 ORVANE Ruzezuv 里操作";

  std::vector<FirmwareRelease> releases(std::stop_token stop) override;
  std::vector<std::uint8_t> download(const FirmwareRelease& release, std::stop_token stop) override;
};

}  // namespace orvane
