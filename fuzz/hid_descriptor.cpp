// Report descriptors as the kernel hands them over, parsed for the
// collection summary.

#include <cstdint>

#include "OrvaneCore/HID/HIDReportLayout.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HIDReportLayout layout({data, size});
  (void)layout.summaries();
  for (const auto& collection : layout.collections) (void)layout.collection(collection.usagePage);
  return 0;
}
