#pragma once

// The text rules of the system, with the semantics of the platform string type
// the system was designed on (Swift's String and Character, Foundation's
// CharacterSet), computed with ICU.
//
// Input: every function reads its text as UTF-8. An ill-formed sequence reads
// as U+FFFD REPLACEMENT CHARACTER, one per maximal ill-formed subpart (the way
// Swift's String(decoding:as: UTF8.self) repairs bytes), so nothing here fails
// or crashes on bad bytes, and every text returned is well-formed UTF-8.
// Consequently two different ill-formed texts may compare equal. Texts above
// kMaxTextBytes throw std::length_error (ICU counts in 32 bits).
//
// "Character" means a user-perceived character: an extended grapheme cluster
// (Swift's Character), so "\r\n", a flag and an emoji family are one each.

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::unicode {

inline constexpr std::size_t kMaxTextBytes = std::size_t{1} << 30;

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD; well-formed text is
// returned unchanged.
std::string repairedUtf8(std::string_view text);

// Full default case mapping, independent of the user's locale (Swift's
// lowercased()/uppercased()): "Straße" upper-cases to "STRASSE", "İ" (U+0130)
// lower-cases to "i̇" (i + U+0307), a final capital sigma lower-cases to "ς".
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Foundation's character sets, by Unicode scalar:
// - whitespaces: General Category Zs (space separators) and U+0009 tab; no
//   line breaks.
// - whitespacesAndNewlines: whitespaces plus U+000A-U+000D, U+0085, U+2028 and
//   U+2029. (This equals the Unicode White_Space property.)
enum class CharacterSet { whitespaces, whitespacesAndNewlines };

bool contains(CharacterSet set, char32_t scalar);

// Removes scalars of `set` from both ends (Foundation's
// trimmingCharacters(in:)); the inside of the text is left alone.
std::string trimmed(std::string_view text, CharacterSet set);

// The user-perceived characters of `text`, in order; joined they give
// repairedUtf8(text).
std::vector<std::string> characters(std::string_view text);

// The number of user-perceived characters (Swift's String.count).
std::size_t characterCount(std::string_view text);

// The longest beginning of `text` that ends on a character boundary and holds
// at most `maxCharacters` characters in at most `maxBytes` bytes, repaired like
// repairedUtf8(). Only the beginning is read, so a huge text costs no more
// than a short one. A first character longer than `maxBytes` by itself (a base
// with thousands of combining marks) is cut after its last whole scalar that
// fits: never inside a UTF-8 sequence.
std::string leadingCharacters(std::string_view text, std::size_t maxCharacters,
                              std::size_t maxBytes);

// Swift's Character.isWhitespace: the character's first scalar has the Unicode
// White_Space property (tabs, line breaks, spaces, U+0085, U+2028, U+2029...).
// The empty text is not white space.
bool isWhitespaceCharacter(std::string_view character);

// Swift's Character.isNumber: the character's first scalar has a Unicode
// Numeric_Type (decimal, digit or numeric), so "7", "٣", "½", "Ⅻ" and "二"
// are numbers. The empty text is not a number.
bool isNumberCharacter(std::string_view character);

// Drops every character for which isWhitespaceCharacter() holds, anywhere in
// the text (Swift's text.filter { !$0.isWhitespace }).
std::string removingWhitespace(std::string_view text);

// Canonical composition (NFC).
std::string nfc(std::string_view text);

// Swift's String == and <: texts are compared by the scalars of their
// canonical composition, so "é" precomposed equals "e" + U+0301, and the order
// is code-point order (case-sensitive, every upper-case Latin letter before
// every lower-case one, not locale-aware).
bool canonicallyEqual(std::string_view a, std::string_view b);
std::strong_ordering canonicalCompare(std::string_view a, std::string_view b);

// Equality ignoring letter case (Foundation's caseInsensitiveCompare ==
// .orderedSame): a canonical caseless match, i.e. both texts are decomposed,
// fully case-folded and decomposed again before comparing, so "STRASSE"
// equals "straße". Default folding: the user's locale is not consulted.
bool caseInsensitiveEqual(std::string_view a, std::string_view b);

// Whether `needle` occurs in `haystack` ignoring letter case (Foundation's
// localizedCaseInsensitiveContains, with default folding instead of the
// user's locale). A match must begin and end on character boundaries, so "e"
// is not found inside "é". An empty needle is never found.
bool caseInsensitiveContains(std::string_view haystack, std::string_view needle);

// Whether `needle` occurs in `haystack` ignoring letter case and diacritics
// (Foundation's localizedStandardContains, with default folding instead of
// the user's locale): both texts are decomposed, case-folded and stripped of
// non-spacing marks, so "Cafe" is found in "Café au lait". A match must begin
// and end on character boundaries of the folded text. An empty needle is
// never found.
bool standardContains(std::string_view haystack, std::string_view needle);

}  // namespace orvane::unicode
