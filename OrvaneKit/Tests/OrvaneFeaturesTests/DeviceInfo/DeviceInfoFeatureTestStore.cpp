/*
 * Explicit instantiations of DeviceInfoFeature's store core and test store.
 */
#include "DeviceInfo/DeviceInfoFeatureTestStore.hpp"

namespace orvane {
template class detail::StoreCore<DeviceInfoFeature>;
template class TestStore<DeviceInfoFeature>;
}  // namespace orvane
