#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// How a shortcut entity or option is shown where a user picks it (the
// shortcut editor, the D-Bus listing, the desktop actions): a title, an
// optional second line and the other words that name it. Plain text, shown
// as it stands.
struct DisplayRepresentation {
  std::string title;
  std::optional<std::string> subtitle;
  std::vector<std::string> synonyms;

  friend bool operator==(const DisplayRepresentation&, const DisplayRepresentation&) = default;
};

}  // namespace orvane
