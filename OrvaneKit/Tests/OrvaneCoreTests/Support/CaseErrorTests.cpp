/*
 * Checks CaseError, which turns a case value into an error. caseName() gives the name listed in
 * caseNames for the held case. what() gives the error's describe() text when the error type has
 * one, and the case name otherwise. as, is and value give access to the case, equality compares
 * case values, and assigning a new error replaces the text too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>

#include "OrvaneCore/Support/CaseError.hpp"

using namespace orvane;

namespace {

// A variant of cases, with one name per alternative in caseNames, in the variant's order.
struct ProbeCases {
  struct Count {
    int value = 0;
    friend bool operator==(const Count&, const Count&) = default;
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
  };
  using Case = std::variant<Count, Empty>;
  static constexpr std::string_view caseNames[] = {"count", "empty"};
};

// what() is the case name.
struct PlainProbe : CaseError<PlainProbe, ProbeCases> {
  using CaseError::CaseError;
};

// what() is the error's own text.
struct DescribedProbe : CaseError<DescribedProbe, ProbeCases> {
  using CaseError::CaseError;
  // With describe() present, what() returns its text instead of the case name.
  static std::string describe(const Case& value) {
    const auto* count = std::get_if<Count>(&value);
    return count ? "count(" + std::to_string(count->value) + ")" : "empty";
  }
};

// Cases can also be an enum class instead of a variant; value() then returns the enumerator.
struct LevelCases {
  enum class Case { low, high };
  static constexpr std::string_view caseNames[] = {"low", "high"};
};
struct LevelProbe : CaseError<LevelProbe, LevelCases> {
  using CaseError::CaseError;
};

}  // namespace

TEST(CaseError, NamesDescribesAndComparesByCase) {
  const PlainProbe plain{PlainProbe::Count{3}};
  EXPECT_EQ(plain.caseName(), "count");
  EXPECT_STREQ(plain.what(), "count");
  ASSERT_TRUE(plain.as<PlainProbe::Count>());
  EXPECT_EQ(plain.as<PlainProbe::Count>()->value, 3);
  EXPECT_FALSE(plain.is<PlainProbe::Empty>());
  EXPECT_EQ(plain, PlainProbe{PlainProbe::Count{3}});
  EXPECT_NE(plain, PlainProbe{PlainProbe::Count{4}});

  EXPECT_STREQ(DescribedProbe{DescribedProbe::Count{7}}.what(), "count(7)");
  EXPECT_EQ(DescribedProbe{DescribedProbe::Empty{}}.caseName(), "empty");

  const LevelProbe high{LevelProbe::Case::high};
  EXPECT_EQ(high.value(), LevelProbe::Case::high);
  EXPECT_STREQ(high.what(), "high");
}

TEST(CaseError, AnAssignedErrorDescribesItsNewCase) {
  // The case changes only with the whole error, and its text with it.
  DescribedProbe error{DescribedProbe::Count{1}};
  // Assignment must replace the stored text, not only the case.
  error = DescribedProbe{DescribedProbe::Count{2}};
  EXPECT_STREQ(error.what(), "count(2)");
  error = DescribedProbe{DescribedProbe::Empty{}};
  EXPECT_STREQ(error.what(), "empty");
  EXPECT_TRUE(error.is<DescribedProbe::Empty>());
}
