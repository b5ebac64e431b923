#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/Domain/ProfilePreset.hpp"

namespace orvane::PresetLookup {

// True when the names are equal ignoring letter case and character width
// (full-width "ＡＢＣ" equals "abc", half-width katakana equal full-width
// ones), with default case folding: the user's locale plays no part.
bool namesMatch(std::string_view a, std::string_view b);

// The preset a control request names: the one whose identifier the text is,
// else the only one whose name matches it. Throws a ControlFailure
// "presetNotFound" when none matches, "ambiguousPreset" with the matches'
// identifiers when several do.
ProfilePreset find(const std::vector<ProfilePreset>& presets, std::string_view text);

}  // namespace orvane::PresetLookup
