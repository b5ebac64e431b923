/*
 * Finds a line's request id even when the rest is no valid request, so the error answer to that
 * line can carry the same id.
 */
#include "OrvaneControl/ControlCoding.hpp"

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

std::optional<std::int64_t> ControlCoding::requestID(std::string_view line) noexcept {
  try {
    Json value = parseJson(line);
    if (!value.is_object()) return std::nullopt;
    return json::read<std::int64_t>(value, "id");
  } catch (const JsonDecodingError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace orvane
