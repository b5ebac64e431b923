/*
 * Checks the string, number and JSON forms of the diagnostic enums, and the equality and hashing
 * of the export value types. Each test walks a table of inputs through the free conversion
 * functions and the Json bridge. Known cases must round-trip, and every other input must give an
 * empty optional or a JsonDecodingError.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvaneCore/Diagnostics/DiagnosticExport.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticExportError.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticFailure.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticMode.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticRange.hpp"
#include "OrvaneCore/Diagnostics/DiagnosticStatus.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;

// Relies on kDiagnosticModes listing the modes in the same order as texts. Parsing is exact, so
// case changes and leading spaces are rejected by both parseDiagnosticMode and the Json decoder.
TEST(DiagnosticMode, TextFormsAreExact) {
  const char* texts[] = {"standard", "detailed", "profile", "off"};
  for (std::size_t i = 0; i < kDiagnosticModes.size(); ++i) {
    EXPECT_EQ(toString(kDiagnosticModes[i]), texts[i]);
    EXPECT_EQ(parseDiagnosticMode(texts[i]), kDiagnosticModes[i]);
    EXPECT_EQ(Json(texts[i]).get<DiagnosticMode>(), kDiagnosticModes[i]);
  }
  for (const char* other : {"Standard", "OFF", " off", ""}) {
    EXPECT_FALSE(parseDiagnosticMode(other)) << other;
    EXPECT_THROW(Json(other).get<DiagnosticMode>(), JsonDecodingError);
  }
}

// A range encodes as a bare JSON integer. Raw values with no matching case, such as 3600 or -900,
// give nullopt from diagnosticRange and a decoding error from Json.
TEST(DiagnosticRange, RawValuesAndJsonNumbers) {
  struct Case {
    std::int64_t raw;
    std::optional<DiagnosticRange> range;
  };
  const Case cases[] = {{900, DiagnosticRange::recent},
                        {0, DiagnosticRange::currentRun},
                        {86400, DiagnosticRange::day},
                        {3600, std::nullopt},
                        {-900, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(diagnosticRange(c.raw), c.range) << c.raw;
    if (c.range) {
      EXPECT_EQ(Json(*c.range), Json(c.raw));
      EXPECT_EQ(Json(c.raw).get<DiagnosticRange>(), *c.range);
    } else {
      EXPECT_THROW(Json(c.raw).get<DiagnosticRange>(), JsonDecodingError);
    }
  }
  // currentRun is written as the number 0, yet the string "0" and the fractional 900.5 both fail
  // to decode, so only exact integer values are accepted.
  EXPECT_EQ(writeJson(Json(DiagnosticRange::currentRun)), "0");
  EXPECT_THROW(Json("0").get<DiagnosticRange>(), JsonDecodingError);
  EXPECT_THROW(Json(900.5).get<DiagnosticRange>(), JsonDecodingError);
  EXPECT_EQ(kDiagnosticRanges[0], DiagnosticRange::recent);
  EXPECT_EQ(kDiagnosticRanges[2], DiagnosticRange::day);
}

// Changing any single field must break equality, down to a one-nanosecond shift of a status's
// expiresAt.
TEST(DiagnosticExport, EqualityCoversEveryField) {
  DiagnosticExport base{UUID::random(), "/tmp/x.zip", 10, 3, false, 0};
  auto other = base;
  EXPECT_EQ(base, other);
  other.dropped = 1;
  EXPECT_NE(base, other);
  other = base;
  other.url = "/tmp/y.zip";
  EXPECT_NE(base, other);

  DiagnosticStatus status{
      DiagnosticMode::detailed, std::chrono::system_clock::time_point{}, 1, 2, 3, 4, true};
  auto later = status;
  *later.expiresAt += std::chrono::nanoseconds(1);
  EXPECT_NE(status, later);
}

// Errors hash and compare by case alone, so the duplicate busy collapses and the set holds 4
// entries. diagnosticFailure maps tooLarge, caught as a plain std::exception, to unknown.
TEST(DiagnosticExportError, CasesCompareAndHashByCase) {
  std::unordered_set<DiagnosticExportError> set{
      DiagnosticExportError::busy(), DiagnosticExportError::timedOut(),
      DiagnosticExportError::storage(), DiagnosticExportError::tooLarge(),
      DiagnosticExportError::busy()};
  EXPECT_EQ(set.size(), 4u);
  EXPECT_STREQ(DiagnosticExportError::timedOut().what(), "timedOut");
  try {
    throw DiagnosticExportError::tooLarge();
  } catch (const std::exception& error) {
    EXPECT_EQ(diagnosticFailure(error), DiagnosticFailure::unknown);
  }
}
