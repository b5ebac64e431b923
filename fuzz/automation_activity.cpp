// The activity file the command-line tool and the MCP server share.

#include <cstdint>
#include <cstdlib>

#include "FuzzInput.hpp"
#include "OrvaneCore/Automation/AutomationActivity.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AutomationActivity activity;
  try {
    activity = AutomationActivity::fromFileData(fuzz::text({data, size}));
  } catch (const JsonDecodingError&) {
    return 0;
  }
  if (!(AutomationActivity::fromFileData(activity.fileData()) == activity)) std::abort();
  return 0;
}
