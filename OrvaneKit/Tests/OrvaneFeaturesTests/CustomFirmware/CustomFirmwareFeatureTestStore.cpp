/*
 * Compiles the StoreCore and TestStore templates for CustomFirmwareFeature once, here.
 */
#include "CustomFirmware/CustomFirmwareFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<CustomFirmwareFeature>;
template class TestStore<CustomFirmwareFeature>;
}  // namespace orvane
