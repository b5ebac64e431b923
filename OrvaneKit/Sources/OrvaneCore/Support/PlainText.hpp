#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Text from a keyboard, a file, the user or another program, made safe for
// one line of a terminal or of an error message: ill-formed UTF-8 repaired
// and removed are every control character (C0 with the line feed, DEL, C1),
// the line and paragraph separators (U+2028, U+2029) and the bidirectional
// embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069), so that
// no such text can move the cursor, recolour or retitle the terminal, reorder
// the line or start a line of its own. Where the tool prints several lines it
// joins them itself. The JSON output needs none of this: JSON escapes them.
std::string plainText(std::string_view text);

// plainText(text) cut to its first `limit` user-perceived characters, with
// "…" in place of the rest: what a message quotes of someone else's input,
// which may be of any length.
std::string plainExcerpt(std::string_view text, std::size_t limit);

}  // namespace orvane
