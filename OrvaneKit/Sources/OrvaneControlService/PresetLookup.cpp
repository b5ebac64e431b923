/*
 * Matches a control request's preset text against the stored presets, first as an identifier and
 * then as a name compared without regard to case or character width. widthFolded rewrites only
 * width variants, so the case-insensitive comparison that follows treats full-width and half-width
 * forms as equal.
 */
#include "OrvaneControlService/PresetLookup.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <optional>

#include "OrvaneControl/ControlFailure.hpp"
#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane::PresetLookup {

namespace {

// Replaces every character whose compatibility decomposition is only a width
// change (<wide> or <narrow>) by that decomposition, leaving every other
// character alone. Ill-formed bytes stay as they are; the comparison after
// this repairs them.
std::string widthFolded(std::string_view text) {
  // ICU indexes text with 32-bit integers, so longer text is compared unfolded; any text is also
  // left unfolded when the NFKC data cannot be obtained.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status) || nfkc == nullptr) return std::string(text);

  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  while (index < length) {
    const std::int32_t start = index;
    UChar32 scalar;
    // Advances index past one code point; on ill-formed bytes scalar is negative, and those bytes
    // are copied unchanged below.
    U8_NEXT(bytes, index, length, scalar);
    const auto kind = scalar < 0 ? U_DT_NONE
                                 : static_cast<UDecompositionType>(
                                       u_getIntPropertyValue(scalar, UCHAR_DECOMPOSITION_TYPE));
    icu::UnicodeString mapping;
    // Only the one-step raw mapping is used, so full-width U+FF21 becomes A while other
    // compatibility mappings, such as ligatures, stay as they are.
    if ((kind == U_DT_WIDE || kind == U_DT_NARROW) && nfkc->getRawDecomposition(scalar, mapping)) {
      mapping.toUTF8String(out);
    } else {
      out.append(
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
    }
  }
  return out;
}

}  // namespace

bool namesMatch(std::string_view a, std::string_view b) {
  return unicode::caseInsensitiveEqual(widthFolded(a), widthFolded(b));
}

ProfilePreset find(const std::vector<ProfilePreset>& presets, std::string_view name) {
  // Text that parses as an identifier but names no stored preset falls through to the name search.
  if (auto id = UUID::parse(name)) {
    for (const auto& preset : presets) {
      if (preset.id == *id) return preset;
    }
  }
  std::vector<const ProfilePreset*> matches;
  const std::string folded = widthFolded(name);
  for (const auto& preset : presets) {
    if (unicode::caseInsensitiveEqual(widthFolded(preset.name), folded)) matches.push_back(&preset);
  }
  if (matches.size() == 1) return *matches.front();
  const std::string quoted = "「" + std::string(name) + "」";
  if (matches.empty()) throw ControlFailure("presetNotFound", "没有名为" + quoted + "的预设");
  std::string ids;
  // Example: presets named Game and ＧＡＭＥ both match game, so the failure lists both identifiers in
  // stored order.
  for (std::size_t i = 0; i < matches.size(); ++i) {
    if (i > 0) ids += "、";
    ids += matches[i]->id.description();
  }
  throw ControlFailure("ambiguousPreset", "有 " + std::to_string(matches.size()) + " 个名为" +
                                              quoted + "的预设，请用 ID 指定：" + ids);
}

}  // namespace orvane::PresetLookup
