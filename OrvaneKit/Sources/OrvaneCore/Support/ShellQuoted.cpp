/*
 * Wraps text in single quotes, turning each inner quote into '\'': it's becomes 'it'\''s'.
 */
#include "OrvaneCore/Support/ShellQuoted.hpp"

namespace orvane {

std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace orvane
