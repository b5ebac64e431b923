/*
 * Makes the restore install: the stock package itself, with no variant, accepted only once the
 * definition proves it stock.
 */
#include "OrvaneCore/CustomFirmware/CustomFirmwareInstall.hpp"

namespace orvane {

CustomFirmwareInstall CustomFirmwareInstall::stock(const FirmwareDefinition& definition,
                                                   const FirmwarePackage& package) {
  // If verifyStock throws, no install is returned.
  definition.verifyStock(package);
  return CustomFirmwareInstall{definition.id, package, std::nullopt};
}

}  // namespace orvane
