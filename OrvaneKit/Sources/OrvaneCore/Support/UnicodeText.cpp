/*
 * Implements the header's text rules on ICU. Each function converts UTF-8 to an ICU UTF-16 string
 * through unicode(), which repairs ill-formed bytes and enforces kMaxTextBytes, does its work
 * there, and converts back with utf8(). Functions that work on characters share one grapheme break
 * iterator per thread, and each resets the iterator's text before use. Comparisons build on
 * normalized and caseless. leadingCharacters alone reads UTF-8 in place through a UText, so a long
 * input is never converted whole.
 */
#include "OrvaneCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace orvane::unicode {

namespace {

[[noreturn]] void icuFailure(const char* what, UErrorCode status) {
  throw std::runtime_error(std::string("ICU ") + what + " failed: " + u_errorName(status));
}

// Reads UTF-8, replacing ill-formed sequences with U+FFFD.
icu::UnicodeString unicode(std::string_view text) {
  // kMaxTextBytes is 2^30, below the int32 maximum, so the length cast for StringPiece cannot
  // overflow.
  if (text.size() > kMaxTextBytes) throw std::length_error("text too long for Unicode processing");
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

// The returned instance belongs to ICU and is never deleted here.
const icu::Normalizer2& normalizer(bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* instance =
      compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || instance == nullptr) icuFailure("normalizer", status);
  return *instance;
}

icu::UnicodeString normalized(const icu::UnicodeString& text, bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result = normalizer(compose).normalize(text, status);
  if (U_FAILURE(status)) icuFailure("normalization", status);
  return result;
}

// The canonical caseless form of Unicode's definition D145,
// NFD(toCasefold(NFD(text))), optionally composed again for searching.
icu::UnicodeString caseless(std::string_view text, bool compose) {
  // Case folding can yield sequences that are not in NFD, which is why the text is normalized
  // again after folding.
  icu::UnicodeString folded = normalized(unicode(text), false);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  return normalized(folded, compose);
}

// One grapheme-cluster iterator per thread: creating one loads rule data.
// Every user sets its text first.
icu::BreakIterator& characterBreaks() {
  // Because the iterator is thread_local, no locking is needed; it is built on first use and kept
  // for the thread's life.
  thread_local std::unique_ptr<icu::BreakIterator> iterator;
  if (!iterator) {
    UErrorCode status = U_ZERO_ERROR;
    iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
      // Dropping a failed iterator makes the next call try to create one again instead of using
      // it.
      iterator.reset();
      icuFailure("character break iterator", status);
    }
  }
  return *iterator;
}

icu::BreakIterator& characterIterator(const icu::UnicodeString& text) {
  icu::BreakIterator& iterator = characterBreaks();
  iterator.setText(text);
  return iterator;
}

// Calls `visit(start, limit)` for each grapheme cluster of `text`.
template <class Visit>
void forEachCharacter(const icu::UnicodeString& text, Visit visit) {
  icu::BreakIterator& iterator = characterIterator(text);
  // first() is 0, and each next() gives the end of a cluster that becomes the next start: "a\r\nb"
  // yields (0,1), (1,3), (3,4) in UTF-16 units.
  std::int32_t start = iterator.first();
  for (std::int32_t limit = iterator.next(); limit != icu::BreakIterator::DONE;
       limit = iterator.next()) {
    visit(start, limit);
    start = limit;
  }
}

// The caseless form without non-spacing marks (the diacritics of a
// decomposed text), composed again for searching.
icu::UnicodeString withoutCaseAndDiacritics(std::string_view text) {
  icu::UnicodeString folded = caseless(text, false);
  icu::UnicodeString kept;
  // The loop walks by code point, so a supplementary scalar, which takes two UTF-16 units,
  // advances index by 2.
  for (std::int32_t index = 0; index < folded.length();) {
    const UChar32 c = folded.char32At(index);
    // In NFD, é is e followed by U+0301, a non-spacing mark, so only e is kept.
    if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
    index += U16_LENGTH(c);
  }
  // Both haystack and needle come out composed, so they are searched in the same normal form.
  return normalized(kept, true);
}

// Whether `pattern` occurs in `text` starting and ending on character boundaries.
bool containsOnBoundaries(const icu::UnicodeString& text, const icu::UnicodeString& pattern) {
  if (pattern.isEmpty()) return false;
  icu::BreakIterator& boundaries = characterIterator(text);
  // Every occurrence is tried until one lies on boundaries: "\r" matches at 0 in "\r\n", but its
  // end at 1 falls inside the cluster, so it is rejected.
  for (std::int32_t found = text.indexOf(pattern); found >= 0;
       found = text.indexOf(pattern, found + 1)) {
    if (boundaries.isBoundary(found) && boundaries.isBoundary(found + pattern.length())) {
      return true;
    }
  }
  return false;
}

// char32At(start) reads the whole scalar at a cluster's start, including a surrogate pair.
bool firstScalarIsWhitespace(const icu::UnicodeString& text, std::int32_t start) {
  return u_isUWhiteSpace(text.char32At(start));
}

}  // namespace

// A round trip changes only ill-formed bytes: well-formed text comes back identical, while an
// overlong "\xC0\x80" comes back as U+FFFD and so differs.
bool isValidUtf8(std::string_view text) { return utf8(unicode(text)) == text; }

std::string repairedUtf8(std::string_view text) { return utf8(unicode(text)); }

std::string lowercased(std::string_view text) {
  // The root locale gives default case mapping, so the result never depends on the user's locale.
  return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view text) {
  return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

bool contains(CharacterSet set, char32_t scalar) {
  auto c = static_cast<UChar32>(scalar);
  if (scalar > 0x10FFFF) return false;
  // Tab and Zs belong to both sets; the line-break group is added only for whitespacesAndNewlines.
  if (c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR) return true;
  if (set == CharacterSet::whitespaces) return false;
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string trimmed(std::string_view text, CharacterSet set) {
  icu::UnicodeString value = unicode(text);
  std::int32_t start = 0;
  std::int32_t limit = value.length();
  while (start < limit) {
    UChar32 c = value.char32At(start);
    if (!contains(set, static_cast<char32_t>(c))) break;
    start += U16_LENGTH(c);
  }
  while (limit > start) {
    // moveIndex32 steps back over a whole surrogate pair, so the test sees the full scalar that
    // ends at limit.
    std::int32_t previous = value.moveIndex32(limit, -1);
    if (!contains(set, static_cast<char32_t>(value.char32At(previous)))) break;
    limit = previous;
  }
  // The temporary substring refers to value, which lives until utf8 has copied it out.
  return utf8(value.tempSubStringBetween(start, limit));
}

std::vector<std::string> characters(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  std::vector<std::string> result;
  forEachCharacter(value, [&](std::int32_t start, std::int32_t limit) {
    result.push_back(utf8(value.tempSubStringBetween(start, limit)));
  });
  return result;
}

std::size_t characterCount(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  std::size_t count = 0;
  forEachCharacter(value, [&](std::int32_t, std::int32_t) { ++count; });
  return count;
}

std::string leadingCharacters(std::string_view text, std::size_t maxCharacters,
                              std::size_t maxBytes) {
  // Every character takes at least one byte.
  if (text.size() <= std::min(maxCharacters, maxBytes)) return repairedUtf8(text);
  // The iterator reports positions as int32, so the text is kept within the range that ICU can
  // index.
  if (text.size() > kMaxTextBytes) text = text.substr(0, kMaxTextBytes);
  // The iterator reads the UTF-8 in place, as far as it goes, and counts in
  // bytes: the rest of a long text is never converted.
  UErrorCode status = U_ZERO_ERROR;
  // LocalUTextPointer closes the UText when the function returns.
  icu::LocalUTextPointer utf8(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
  if (U_FAILURE(status)) icuFailure("UTF-8 text", status);
  icu::BreakIterator& iterator = characterBreaks();
  // This replaces whatever text the thread's shared iterator held, so no earlier iteration can
  // continue after it.
  iterator.setText(utf8.getAlias(), status);
  if (U_FAILURE(status)) icuFailure("character break iterator", status);
  std::size_t end = 0;
  std::size_t count = 0;
  // The loop stops at the first cluster ending past maxBytes, or once maxCharacters clusters are
  // counted. For "abé" with limits 5 and 3, the limits are 1, 2 and 4; 4 exceeds 3, so end stays
  // 2.
  for (std::int32_t limit = iterator.next();
       limit != icu::BreakIterator::DONE && count < maxCharacters; limit = iterator.next()) {
    if (static_cast<std::size_t>(limit) > maxBytes) break;
    end = static_cast<std::size_t>(limit);
    ++count;
  }
  // end stays 0 only when the very first cluster alone ends past maxBytes.
  if (end == 0 && maxCharacters > 0 && !text.empty()) {
    // One character longer than the whole budget: keep its whole scalars.
    end = std::min(maxBytes, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
  }
  return repairedUtf8(text.substr(0, end));
}

bool isWhitespaceCharacter(std::string_view character) {
  icu::UnicodeString value = unicode(character);
  // A non-empty ill-formed input reads as U+FFFD, which is not white space.
  return !value.isEmpty() && firstScalarIsWhitespace(value, 0);
}

bool isNumberCharacter(std::string_view character) {
  icu::UnicodeString value = unicode(character);
  return !value.isEmpty() &&
         u_getIntPropertyValue(value.char32At(0), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string removingWhitespace(std::string_view text) {
  icu::UnicodeString value = unicode(text);
  icu::UnicodeString kept;
  forEachCharacter(value, [&](std::int32_t start, std::int32_t limit) {
    // Whole clusters are kept or dropped by their first scalar, so "\r\n" goes as one.
    if (!firstScalarIsWhitespace(value, start)) kept.append(value, start, limit - start);
  });
  return utf8(kept);
}

std::string nfc(std::string_view text) { return utf8(normalized(unicode(text), true)); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
  return normalized(unicode(a), true) == normalized(unicode(b), true);
}

// Example: U+FF21 sorts before U+1F600, although its UTF-16 unit FF21 is above the lead surrogate
// D83D.
std::strong_ordering canonicalCompare(std::string_view a, std::string_view b) {
  // UTF-8 byte order is code-point order (UTF-16 order is not).
  return nfc(a) <=> nfc(b);
}

bool caseInsensitiveEqual(std::string_view a, std::string_view b) {
  // Both sides stay decomposed: equality needs only the same normal form on each side.
  return caseless(a, false) == caseless(b, false);
}

bool caseInsensitiveContains(std::string_view haystack, std::string_view needle) {
  // Recomposing keeps é as one unit in the haystack, so the needle "e" finds no occurrence inside
  // it.
  return containsOnBoundaries(caseless(haystack, true), caseless(needle, true));
}

bool standardContains(std::string_view haystack, std::string_view needle) {
  // The needle is folded the same way as the haystack, so "Café" also finds "cafe" in "Cafe".
  return containsOnBoundaries(withoutCaseAndDiacritics(haystack), withoutCaseAndDiacritics(needle));
}

}  // namespace orvane::unicode
