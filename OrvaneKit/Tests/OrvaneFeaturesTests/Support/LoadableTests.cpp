/*
 * Tests Loadable's four cases: idle, loading, loaded and failed. Equality needs the same case and
 * an equal payload. value() and failureMessage() return a pointer only in their own case and null
 * otherwise. isLoading() is true only while loading, and a loaded value can be changed through
 * value().
 */
#include "OrvaneFeatures/Support/Loadable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using Load = Loadable<std::vector<int>>;

TEST(Loadable, EqualOnlyInTheSameCaseWithEqualPayloads) {
  const std::vector<Load> distinct{
      Load::idle(),         Load::loading(),      Load::loaded({}),
      Load::loaded({1, 2}), Load::loaded({1, 3}), Load::failed(""),
      Load::failed("x"),    Load::failed("x "),   Load::failed("X"),
  };
  // Every ordered pair is compared; only the diagonal is equal. So an empty loaded vector differs
  // from idle, and failures differ by a trailing space or by letter case.
  for (std::size_t a = 0; a < distinct.size(); ++a) {
    for (std::size_t b = 0; b < distinct.size(); ++b) {
      EXPECT_EQ(distinct[a] == distinct[b], a == b) << a << " vs " << b;
    }
  }
  EXPECT_EQ(Load::loaded({1, 2}), Load::loaded({1, 2}));
  EXPECT_EQ(Load::failed("x"), Load::failed("x"));
  // A default-constructed Loadable is idle.
  EXPECT_EQ(Load(), Load::idle());
}

TEST(Loadable, GivesTheValueOnlyWhenLoadedAndTheMessageOnlyWhenFailed) {
  const auto loaded = Load::loaded({7});
  ASSERT_NE(loaded.value(), nullptr);
  EXPECT_EQ(*loaded.value(), std::vector<int>{7});
  EXPECT_EQ(loaded.failureMessage(), nullptr);

  for (const Load& other : {Load::idle(), Load::loading(), Load::failed("boom")}) {
    EXPECT_EQ(other.value(), nullptr);
  }
  EXPECT_EQ(Load::idle().failureMessage(), nullptr);
  EXPECT_EQ(Load::loading().failureMessage(), nullptr);
  // An empty message is still a message.
  const auto empty = Load::failed("");
  ASSERT_NE(empty.failureMessage(), nullptr);
  EXPECT_EQ(*empty.failureMessage(), "");
}

TEST(Loadable, IsLoadingOnlyWhileLoading) {
  EXPECT_TRUE(Load::loading().isLoading());
  EXPECT_FALSE(Load::idle().isLoading());
  EXPECT_FALSE(Load::loaded({}).isLoading());
  EXPECT_FALSE(Load::failed("").isLoading());
}

TEST(Loadable, ALoadedValueCanBeChangedInPlace) {
  auto state = Load::loaded({1});
  // value() on a non-const Loadable gives a mutable pointer into the stored value, not a copy.
  state.value()->push_back(2);
  EXPECT_EQ(state, Load::loaded({1, 2}));
}

}  // namespace
}  // namespace orvane
