/*
 * Checks the unicode helpers on UTF-8 strings: repair of ill-formed bytes, full case mapping,
 * whitespace sets, trimming, splitting and truncating by grapheme cluster, character properties,
 * canonical equivalence and ordering, and searches that ignore case and accents. Repair puts one
 * replacement character per maximal ill-formed subpart, and the helpers tested take bad bytes
 * without failing. A character here means a grapheme cluster, while trimming works scalar by
 * scalar and ordering compares code points after composition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Support/UnicodeText.hpp"

using namespace orvane;
using namespace std::string_literals;

namespace {
// U+FFFD, the replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";
}

TEST(UnicodeText, Utf8RepairReplacesEachMaximalSubpart) {
  struct Case {
    std::string input;
    std::string repaired;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"abc", "abc"},
      {"键盘😀", "键盘😀"},
      {"a\0b"s, "a\0b"s},
      {"\xFF", kReplacement},
      {"a\xC0\x80z", "a" + kReplacement + kReplacement + "z"},       // overlong NUL
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"x\xE9\x94", "x" + kReplacement},  // truncated at the end
      {"\xE9\x94x", kReplacement + "x"},
  };
  // C0 can never start a sequence, so C0 and 80 are each replaced. ED allows only 80-9F next, so
  // A0 breaks it off and three replacements result. F4 allows only 80-8F, giving four. A truncated
  // valid prefix such as E9 94 is one subpart, so it gets one replacement.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode::repairedUtf8(c.input), c.repaired);
    // isValidUtf8 must agree with repair changing nothing.
    EXPECT_EQ(unicode::isValidUtf8(c.input), c.input == c.repaired);
  }
  // Every operation takes bad bytes without failing.
  EXPECT_EQ(unicode::lowercased("A\xFF"), "a" + kReplacement);
  EXPECT_EQ(unicode::trimmed(" \xFF ", unicode::CharacterSet::whitespaces), kReplacement);
  // Two ill-formed bytes become two replacement characters, each its own cluster.
  EXPECT_EQ(unicode::characterCount("\xFF\xFE"), 2u);
  EXPECT_FALSE(unicode::isNumberCharacter("\xFF"));
}

TEST(UnicodeText, CaseMappingIsTheFullDefaultMapping) {
  struct Case {
    std::string input;
    std::string lower;
    std::string upper;
  };
  // Full mapping can change length: ß uppercases to SS and the fi ligature to FI. İ lowercases to
  // i plus U+0307 under default rather than Turkish rules, and the last capital sigma of ΟΔΟΣ
  // becomes the final form.
  const std::vector<Case> cases = {
      {"RANDOM", "random", "RANDOM"},
      {"Straße", "straße", "STRASSE"},
      {"ẞ", "ß", "ẞ"},
      {"İstanbul", "i\u0307stanbul", "İSTANBUL"},  // not Turkish rules: the dot stays
      {"I", "i", "I"},
      {"ı", "ı", "I"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},  // final sigma
      {"ǅ", "ǆ", "Ǆ"},
      {"ﬁ", "ﬁ", "FI"},
      {"随机 Breathing", "随机 breathing", "随机 BREATHING"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode::lowercased(c.input), c.lower);
    EXPECT_EQ(unicode::uppercased(c.input), c.upper);
  }
}

TEST(UnicodeText, CharacterSetsFollowFoundation) {
  struct Case {
    char32_t scalar;
    bool whitespaces;
    bool whitespacesAndNewlines;
  };
  const std::vector<Case> cases = {
      {U' ', true, true},        {U'\t', true, true},       {U'\u00A0', true, true},
      {U'\u1680', true, true},   {U'\u2000', true, true},   {U'\u200A', true, true},
      {U'\u202F', true, true},   {U'\u205F', true, true},   {U'\u3000', true, true},
      {U'\n', false, true},      {U'\v', false, true},      {U'\f', false, true},
      {U'\r', false, true},      {U'\u0085', false, true},  {U'\u2028', false, true},
      {U'\u2029', false, true},  {U'a', false, false},      {U'\u200B', false, false},
      {U'\uFEFF', false, false}, {U'\u180E', false, false}, {U'\0', false, false},
      {U'\x1F', false, false},   {0x110000, false, false},
  };
  // U+0085, U+2028 and U+2029 count only as newlines. U+200B, U+FEFF and U+180E belong to neither
  // set, and 0x110000, above the last scalar, is simply not contained.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.scalar));
    EXPECT_EQ(unicode::contains(unicode::CharacterSet::whitespaces, c.scalar), c.whitespaces);
    EXPECT_EQ(unicode::contains(unicode::CharacterSet::whitespacesAndNewlines, c.scalar),
              c.whitespacesAndNewlines);
  }
}

TEST(UnicodeText, TrimmingTouchesOnlyTheEnds) {
  struct Case {
    std::string input;
    std::string whitespaces;
    std::string whitespacesAndNewlines;
  };
  const std::vector<Case> cases = {
      {" \t#FF7200\t ", "#FF7200", "#FF7200"},
      {"random\n", "random\n", "random"},
      {"\r\n 预设 一 \u2028\u0085", "\r\n 预设 一 \u2028\u0085", "预设 一"},
      {"\u3000x\u00A0", "x", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},
      {" \t ", "", ""},
      {"", "", ""},
      {" \u0301a", "\u0301a", "\u0301a"},  // by scalar, not by character
  };
  // Only the ends are touched, so interior spaces stay. With plain whitespaces, U+2028 and U+0085
  // are kept at the end. Trimming a space followed by U+0301 leaves a lone combining mark, because
  // trimming goes by scalar.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode::trimmed(c.input, unicode::CharacterSet::whitespaces), c.whitespaces);
    EXPECT_EQ(unicode::trimmed(c.input, unicode::CharacterSet::whitespacesAndNewlines),
              c.whitespacesAndNewlines);
  }
}

TEST(UnicodeText, CharactersAreGraphemeClusters) {
  struct Case {
    std::string input;
    std::size_t count;
  };
  // Three regional indicators form one flag pair and one leftover, so 2. CR LF is one cluster, but
  // LF CR is two.
  const std::vector<Case> cases = {
      {"", 0},
      {"abc", 3},
      {"键盘", 2},
      {"e\u0301", 1},
      {"\u00E9", 1},
      {"👨‍👩‍👧‍👦", 1},  // family: man, woman, girl, boy joined by ZWJ
      {"🇨🇳🇺🇸", 2},
      {"🇨🇳🇺", 2},
      {"👍🏽", 1},
      {"\r\n", 1},
      {"\n\r", 2},
      {"a\r\nb", 3},
      {"\u1100\u1161\u11A8", 1},  // Hangul syllable from jamo
      {"a\0b"s, 3},
      {std::string(64, 'x'), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(unicode::characterCount(c.input), c.count);
    auto characters = unicode::characters(c.input);
    EXPECT_EQ(characters.size(), c.count);
    std::string joined;
    for (const auto& character : characters) joined += character;
    // Joining the clusters must rebuild the input byte for byte, so splitting loses nothing, an
    // embedded NUL included.
    EXPECT_EQ(joined, c.input);
  }
  EXPECT_EQ(unicode::characters("a👨‍👩‍👧‍👦\r\n"),
            (std::vector<std::string>{"a", "👨‍👩‍👧‍👦", "\r\n"}));
}

TEST(UnicodeText, LeadingCharactersEndOnACharacterBoundaryWithinBothLimits) {
  std::string family;
  for (int i = 0; i < 3; ++i) family += "👨‍👩‍👧‍👦";  // 25 bytes each
  const std::string marks = "a" + [] {
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\u0301";  // 2 bytes each
    return accents;
  }();
  struct Case {
    const char* name;
    std::string input;
    std::size_t characters;
    std::size_t bytes;
    std::string expected;
  };
  // Each CJK character is 3 bytes, so 8 bytes hold two, since a third would make 9. Here x plus
  // one 25-byte family is 26 bytes, within 30, and a second family would make 51, so it is dropped
  // whole. marks is one 201-byte character: a plus four accents is 9 bytes, and a fifth accent
  // would make 11.
  const std::vector<Case> cases = {
      {"short text unchanged", "键盘", 4, 100, "键盘"},
      {"empty", "", 4, 100, ""},
      {"ASCII cut by characters", "abcdef", 4, 100, "abcd"},
      {"CJK cut by characters", "一二三四五六", 4, 100, "一二三四"},
      {"CJK cut by bytes, never inside a sequence", "一二三四五六", 4, 8, "一二"},
      {"an emoji family stays whole", family, 2, 100,
       "👨‍👩‍👧‍👦👨‍👩‍👧‍👦"},
      {"a family that does not fit is left out whole", "x" + family, 4, 30,
       "x👨‍👩‍👧‍👦"},
      {"flags are not split into letters", "🇨🇳🇺🇸🇫🇷", 2, 100, "🇨🇳🇺🇸"},
      {"CR LF is one character", "a\r\nb", 2, 100, "a\r\n"},
      {"a base with its accent", "e\u0301e\u0301e\u0301", 2, 100, "e\u0301e\u0301"},
      // One character over the byte limit by itself: its whole scalars that fit.
      {"an endless character is cut between scalars", marks, 4, 10, "a\u0301\u0301\u0301\u0301"},
      {"an endless character after a short one is left out", "b" + marks, 4, 10, "b"},
      {"ill-formed bytes are repaired",
       "ab\xFF"
       "cdef",
       4, 100, "ab" + kReplacement + "c"},
      {"no characters", "abc", 0, 100, ""},
  };
  // After b, the marks character is dropped whole rather than cut between scalars as it is when it
  // comes first. The byte FF counts as one replacement character, so ab, U+FFFD and c make the
  // four.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unicode::leadingCharacters(c.input, c.characters, c.bytes), c.expected);
  }
  // Only the beginning of a huge text is read.
  const std::string huge(64 << 20, 'n');
  // 256 one-byte characters sit well inside 8192 bytes, so the character limit decides the cut.
  EXPECT_EQ(unicode::leadingCharacters(huge, 256, 8192), std::string(256, 'n'));
}

TEST(UnicodeText, CharacterProperties) {
  struct Case {
    std::string character;
    bool whitespace;
    bool number;
  };
  // A cluster is whitespace when its base is, so a space carrying an accent counts. Digits of
  // other scripts, fractions, Roman and CJK numerals, circled digits and keycap 7 are numbers, and
  // the empty string is neither.
  const std::vector<Case> cases = {
      {" ", true, false},       {"\t", true, false},      {"\n", true, false},
      {"\r\n", true, false},    {"\u2028", true, false},  {"\u3000", true, false},
      {" \u0301", true, false}, {"\u200B", false, false}, {"", false, false},
      {"a", false, false},      {"-", false, false},      {"7", false, true},
      {"٣", false, true},       {"½", false, true},       {"Ⅻ", false, true},
      {"二", false, true},      {"𝟠", false, true},       {"7\u20E3", false, true},
      {"A", false, false},      {"零", false, true},      {"①", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    EXPECT_EQ(unicode::isWhitespaceCharacter(c.character), c.whitespace);
    EXPECT_EQ(unicode::isNumberCharacter(c.character), c.number);
  }
}

TEST(UnicodeText, RemovingWhitespaceDropsWholeCharactersAnywhere) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"Breathing Light\t-\n_x", "BreathingLight-_x"},
      {"30 B6\r\n00", "30B600"},
      {"a \u0301b", "ab"},
      {"\u3000呼吸\u00A0灯\u2029", "呼吸灯"},
      {"\u200B", "\u200B"},
      {" \t\n", ""},
  };
  // Whole clusters go, so the space in a, space, U+0301, b takes its accent with it; U+200B stays
  // since it is not whitespace.
  for (const auto& c : cases) EXPECT_EQ(unicode::removingWhitespace(c.input), c.output) << c.input;
}

TEST(UnicodeText, CanonicalEquivalence) {
  struct Case {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"\u00E9", "e\u0301", true},
      {"\u00C5", "\u212B", true},  // Angstrom sign
      {"\u00C5", "A\u030A", true},
      {"q\u0307\u0323", "q\u0323\u0307", true},  // combining marks reordered
      {"e", "\u00E9", false},
      {"a", "A", false},
      {"\uFB01", "fi", false},  // compatibility only
      {"预设", "预设", true},
      {"", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(unicode::canonicallyEqual(c.a, c.b), c.equal);
    // canonicalCompare returning equal must agree with canonicallyEqual on every row, including
    // the Angstrom sign and reordered combining marks.
    EXPECT_EQ(unicode::canonicalCompare(c.a, c.b) == 0, c.equal);
  }
  EXPECT_EQ(unicode::nfc("e\u0301"), "\u00E9");
}

TEST(UnicodeText, CanonicalOrderIsCodePointOrder) {
  struct Case {
    std::string lesser;
    std::string greater;
  };
  // Comparison is by code point after composition: e plus U+0301 becomes U+00E9, which is above f.
  // U+1F600 is above U+FF61, though its UTF-16 form begins with a surrogate below FF61. Case is
  // not folded, so Z precedes a.
  const std::vector<Case> cases = {
      {"Z", "a"},
      {"abc", "abd"},
      {"ab", "abc"},
      {"", "a"},
      {"f", "e\u0301"},          // composes to U+00E9, above "f"
      {"\uFF61", "\U0001F600"},  // code-point order, not UTF-16 order
      {"preset-A", "preset-a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lesser + " < " + c.greater);
    EXPECT_EQ(unicode::canonicalCompare(c.lesser, c.greater), std::strong_ordering::less);
    // Swapping the arguments must flip the result, so the order is checked both ways.
    EXPECT_EQ(unicode::canonicalCompare(c.greater, c.lesser), std::strong_ordering::greater);
  }
}

TEST(UnicodeText, CaseInsensitiveComparisonAndSearch) {
  struct EqualCase {
    std::string a;
    std::string b;
    bool equal;
  };
  const std::vector<EqualCase> equalCases = {
      {"ABC", "abc", true},        {"STRASSE", "straße", true},
      {"\u00C9", "e\u0301", true}, {"K87_0117", "k87_0117", true},
      {"abc", "abd", false},       {"abc", "ab", false},
      {"ﬁ", "FI", true},           {"", "", true},
  };
  for (const auto& c : equalCases) {
    EXPECT_EQ(unicode::caseInsensitiveEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }

  struct ContainsCase {
    std::string haystack;
    std::string needle;
    bool found;
  };
  // Matches must cover whole characters, so e is not found inside U+00E9. cafe plus U+0301 matches
  // É once both are composed and folded, ß folds so SS is found, and an empty needle finds
  // nothing, even in empty text.
  const std::vector<ContainsCase> containsCases = {
      {"ORVANE K87 Pro", "orvane", true},
      {"orvane k87", "K87", true},
      {"Orvane", "ORVANE Gaming", false},
      {"Keyboard", "orvane", false},
      {"Straße", "SS", true},
      {"cafe\u0301", "\u00C9", true},
      {"caf\u00E9", "e", false},  // not inside a composed character
      {"Keyboard", "", false},
      {"", "", false},
  };
  for (const auto& c : containsCases) {
    EXPECT_EQ(unicode::caseInsensitiveContains(c.haystack, c.needle), c.found)
        << c.haystack << " / " << c.needle;
  }
}

TEST(UnicodeText, StandardSearchIgnoresCaseAndDiacritics) {
  struct Case {
    std::string haystack;
    std::string needle;
    bool found;
  };
  // On top of case, accents are ignored, so cafe matches Café. A lone regional indicator is half
  // of a flag's cluster and is not found.
  const std::vector<Case> cases = {
      {"Café au lait", "cafe", true},
      {"cafe au lait", "CAFÉ", true},
      {"Cafe\u0301", "café", true},
      {"Straße", "STRASSE", true},
      {"办公室灯光", "灯光", true},
      {"办公室灯光", "游戏", false},
      {"Résumé", "sum", true},
      {"Night", "", false},
      {"", "", false},
      {"🇫🇷 flag", "\U0001F1EB", false},  // half of a flag is no character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unicode::standardContains(c.haystack, c.needle), c.found)
        << c.haystack << " / " << c.needle;
  }
}
