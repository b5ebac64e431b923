#pragma once

#include <string>
#include <string_view>

namespace orvane {

// `text` as one word of a shell command that a user pastes: in single
// quotes (each quote inside written '\''), so that blanks, "$(", backquotes,
// double quotes and backslashes stay literal.
std::string shellQuoted(std::string_view text);

}  // namespace orvane
