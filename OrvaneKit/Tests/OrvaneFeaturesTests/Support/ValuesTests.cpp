/*
 * Checks the support library's small value types on their own, with no store or clock:
 * cancellation IDs, `resultOf` and `Result` with their errors, the UUID and date generators,
 * BindingAction, OptionalChild and the names `describeAction` gives. Each test builds values
 * directly and checks their equality and accessors. The focus is on where equality takes the type,
 * the message or the identity of an instance into account and where it leaves them out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Support/ActionDescription.hpp"
#include "OrvaneFeatures/Support/BindingAction.hpp"
#include "OrvaneFeatures/Support/CancellationID.hpp"
#include "OrvaneFeatures/Support/DateGenerator.hpp"
#include "OrvaneFeatures/Support/OptionalChild.hpp"
#include "OrvaneFeatures/Support/Result.hpp"
#include "OrvaneFeatures/Support/UUIDGenerator.hpp"
#include "OrvanePresentation/UserFacingError.hpp"
#include "Support/RuntimeTestFeatures.hpp"

namespace orvane::testing {
namespace {

// Both enums have a `load` case with the same underlying value, so comparing their IDs shows that
// the type takes part in equality.
enum class Loads { load, save };
enum class Other { load };

TEST(CancellationID, EqualOnlyForEqualValuesOfOneType) {
  EXPECT_EQ(CancellationID(Loads::load), CancellationID(Loads::load));
  EXPECT_NE(CancellationID(Loads::load), CancellationID(Loads::save));
  EXPECT_NE(CancellationID(Loads::load), CancellationID(Other::load));  // same underlying value
  EXPECT_EQ(CancellationID(std::string("keyboard")), CancellationID(std::string("keyboard")));
  EXPECT_NE(CancellationID(std::string("keyboard")), CancellationID(std::string("receiver")));
  // The int 0 and `Loads::load` share a value but not a type.
  EXPECT_NE(CancellationID(0), CancellationID(Loads::load));
}

TEST(Result, ResultOfKeepsTheValueOrTheErrorWithItsMessageAndCase) {
  // `resultOf` yields a variant: the returned value, `std::monostate` for a void callable, or an
  // Error for an exception.
  const auto value = resultOf([] { return 7; });
  ASSERT_TRUE(std::holds_alternative<int>(value));
  EXPECT_EQ(std::get<int>(value), 7);

  const auto nothing = resultOf([] {});
  EXPECT_TRUE(std::holds_alternative<std::monostate>(nothing));

  const auto failed = resultOf([]() -> int { throw OrvaneError::timeout("读取配置"); });
  ASSERT_TRUE(std::holds_alternative<Error>(failed));
  const Error& error = std::get<Error>(failed);
  // The Error's message matches the free `userFacingMessage` applied to an equal error value.
  EXPECT_EQ(error.userFacingMessage(), userFacingMessage(OrvaneError::timeout("读取配置")));
  ASSERT_NE(error.as<OrvaneError>(), nullptr);
  EXPECT_TRUE(std::holds_alternative<OrvaneError::Timeout>(error.as<OrvaneError>()->value()));
  EXPECT_EQ(error.as<OrvaneError>(), error.as<OrvaneError>());  // the one original object
  // `as` of a type the stored exception is not gives nullptr.
  EXPECT_EQ(error.as<std::runtime_error>(), nullptr);

  const auto plain = resultOf([]() -> int { throw std::runtime_error("plain"); });
  // For a plain exception the message is its `what()` text.
  EXPECT_EQ(std::get<Error>(plain).userFacingMessage(), "plain");
  EXPECT_NE(std::get<Error>(plain).as<std::runtime_error>(), nullptr);
}

TEST(Result, CancellationIsNoFailureAndPropagates) {
  // A CancellationError is rethrown rather than turned into an Error.
  EXPECT_THROW(resultOf([]() -> int { throw CancellationError{}; }), CancellationError);
}

TEST(Result, ErrorsBuiltFromAValueCompareByMessage) {
  const Error built(OrvaneError::disconnected());
  EXPECT_EQ(built.userFacingMessage(), userFacingMessage(OrvaneError::disconnected()));
  ASSERT_NE(built.as<OrvaneError>(), nullptr);
  EXPECT_EQ(Result<int>(built), Result<int>(Error(OrvaneError::disconnected())));
  // A Result holding an Error never equals one holding a value.
  EXPECT_NE(Result<int>(built), Result<int>(1));
}

TEST(UUIDGenerator, IncrementingCountsFromZeroAndCopiesShareTheCount) {
  // `copy` shares the counter with `uuid`, so the two draw one sequence between them.
  const UUIDGenerator uuid = UUIDGenerator::incrementing();
  const UUIDGenerator copy = uuid;
  EXPECT_EQ(uuid().description(), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(copy().description(), "00000000-0000-0000-0000-000000000001");
  // Calls 2 to 255 use up 254 values, so the next call gives 256, which is hex 100.
  for (int skipped = 2; skipped < 256; ++skipped) uuid();
  EXPECT_EQ(uuid().description(), "00000000-0000-0000-0000-000000000100");
}

TEST(Generators, FitTheContainersMembers) {
  const std::chrono::sys_seconds date{std::chrono::seconds(1'772'352'942)};
  // The generators convert to plain std::function objects.
  const std::function<std::chrono::sys_seconds()> now = DateGenerator::constant(date);
  EXPECT_EQ(now(), date);
  const std::function<UUID()> uuid = UUIDGenerator::incrementing();
  EXPECT_EQ(uuid(), UUID{});
  // Two live calls give different UUIDs.
  EXPECT_NE(UUIDGenerator::live()(), UUIDGenerator::live()());
}

TEST(BindingAction, EqualWhenItSetsTheSameFieldToAnEqualValue) {
  using Set = BindingAction<ParentFeature::State>;
  const Set name = Set::set(&ParentFeature::State::name, "VELKO");
  // A `const char*` and a std::string for the same field compare equal, so the value is kept as
  // the field's type.
  EXPECT_EQ(name, Set::set(&ParentFeature::State::name, std::string("VELKO")));
  EXPECT_NE(name, Set::set(&ParentFeature::State::name, "ORVANE"));
  EXPECT_NE(Set::set(&ParentFeature::State::number, 1), Set::set(&ParentFeature::State::number, 2));
  // A default-built BindingAction differs from one that sets a field.
  EXPECT_NE(name, Set{});
  EXPECT_TRUE(name.sets(&ParentFeature::State::name));
  EXPECT_FALSE(name.sets(&ParentFeature::State::number));
  ASSERT_NE(name.value(&ParentFeature::State::name), nullptr);
  EXPECT_EQ(*name.value(&ParentFeature::State::name), "VELKO");
}

TEST(OptionalChild, AnInstanceIsKeptOutOfEqualityButTellsBuiltStatesApart) {
  OptionalChild<JobsFeature::State> page = JobsFeature::State{"K", {}};
  const OptionalChild<JobsFeature::State> copy = page;
  // A copy keeps the instance of the state it was copied from.
  EXPECT_EQ(copy.instance(), page.instance());
  page->log.push_back("edited in place");
  // Editing in place through `->` keeps the instance.
  EXPECT_EQ(copy.instance(), page.instance());
  const auto edited = page.instance();
  page = JobsFeature::State{"K", {"edited in place"}};
  // Assigning a newly built state gives a new, nonzero instance.
  EXPECT_NE(page.instance(), edited);
  EXPECT_NE(page.instance(), 0u);
  // Equality ignores the instance: states built apart compare by value.
  EXPECT_EQ(page,
            (OptionalChild<JobsFeature::State>(JobsFeature::State{"K", {"edited in place"}})));
  page.reset();
  EXPECT_EQ(page.instance(), 0u);
  // After `reset` the instance is 0 and the child equals `std::nullopt`.
  EXPECT_EQ(page, std::nullopt);
}

TEST(ActionDescription, NamesTheCasesOfNestedActions) {
  const ParentFeature::Action action = ParentFeature::Page{JobsFeature::Note{"x"}};
  // A nested case is named inside parentheses after the case that wraps it.
  EXPECT_EQ(describeAction(action), "testing::ParentFeature::Page(testing::JobsFeature::Note)");
}

}  // namespace
}  // namespace orvane::testing
