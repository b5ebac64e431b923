#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Text from a keyboard, a file, the user or the other program, made safe for
// a terminal: ill-formed UTF-8 repaired and every control character (C0, DEL,
// C1) removed, so that no such text can move the cursor, recolour or retitle
// the terminal. The JSON output needs none of this: JSON escapes them.
std::string plainText(std::string_view text);

// As plainText, but line breaks stay: for messages that may hold several lines.
std::string plainLines(std::string_view text);

}  // namespace orvane
