/*
 * Instantiates the FirmwareFeature store core and test store once, here.
 */
#include "Firmware/FirmwareFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<FirmwareFeature>;
template class TestStore<FirmwareFeature>;
}  // namespace orvane
