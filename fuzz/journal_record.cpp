// Lines of the diagnostics journal, read back when exporting. The decoder
// answers nothing for a line it cannot read; it never throws.

#include <cstdint>

#include "FuzzInput.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto record = DiagnosticRecord::decodeLine(fuzz::text({data, size})))
    (void)record->recordID();
  return 0;
}
