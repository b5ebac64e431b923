/*
 * Checks LaunchOptions::parse and the window decisions made from its result. --background counts
 * only as an exact whole argument at any position. --action takes the next argument as a name,
 * whatever it looks like. showsMainWindowAtLaunch weighs those flags against a simulation flag and
 * the stored showMainWindowAtLaunch preference. showsMainWindow also takes a third flag, which the
 * tests use for whether a tray is there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OrvaneFeatures/Dependencies/InMemoryPreferencesStore.hpp"
#include "Shell/LaunchOptions.hpp"

namespace orvane {
namespace {

using Arguments = std::vector<std::string>;

TEST(LaunchOptions, ReadsTheBackgroundFlagOnlyAsAWholeArgument) {
  const struct {
    Arguments arguments;
    bool background;
  } cases[] = {
      {{"OrvaneRuzezuv"}, false},
      {{"OrvaneRuzezuv", "--background"}, true},
      {{"--background"}, true},  // argument zero counts too
      {{"OrvaneRuzezuv", "--background=1"}, false},
      {{"OrvaneRuzezuv", "--Background"}, false},
      {{"OrvaneRuzezuv", "--backgrounds"}, false},
      {{"OrvaneRuzezuv", "-background"}, false},
  };
  for (const auto& item : cases) {
    // Printing the argument vector names the failing case.
    SCOPED_TRACE(::testing::PrintToString(item.arguments));
    EXPECT_EQ(LaunchOptions::parse(item.arguments).background, item.background);
  }
}

TEST(LaunchOptions, TakesTheActionsName) {
  EXPECT_EQ(LaunchOptions::parse({"OrvaneRuzezuv", "--action", "backlight-off"}).action,
            "backlight-off");
  // A trailing --action with no name still gives an empty action, not none, so an asked-for action
  // stays distinct from no action.
  EXPECT_EQ(LaunchOptions::parse({"OrvaneRuzezuv", "--action"}).action, "");
  EXPECT_EQ(LaunchOptions::parse({"OrvaneRuzezuv"}).action, std::nullopt);
  const auto both = LaunchOptions::parse({"OrvaneRuzezuv", "--action", "--background"});
  // Because --action consumes the next argument, --background here is not also read as the flag.
  EXPECT_EQ(both.action, "--background");  // a name, whatever it looks like
  EXPECT_FALSE(both.background);
}

// Traced through the cases: an action keeps the window closed, even in simulation. --background
// keeps it closed as well. Simulation otherwise opens it whatever is stored. Otherwise only a
// stored boolean false closes it; a missing value or the string "false" opens it.
TEST(LaunchOptions, DecidesWhetherTheMainWindowOpensAtLaunch) {
  const struct {
    const char* name;
    bool simulating;
    Arguments arguments;
    std::optional<Json> stored;
    bool shown;
  } cases[] = {
      {"stored true", false, {"app"}, Json(true), true},
      {"nothing stored", false, {"app"}, std::nullopt, true},
      {"not a boolean", false, {"app"}, Json("false"), true},
      {"stored false", false, {"app"}, Json(false), false},
      {"background", false, {"app", "--background"}, Json(true), false},
      {"background, nothing stored", false, {"app", "--background"}, std::nullopt, false},
      {"simulation ignores the setting", true, {"app"}, Json(false), true},
      {"simulation in the background", true, {"app", "--background"}, Json(true), false},
      {"--background=1 is no background", false, {"app", "--background=1"}, std::nullopt, true},
      {"an action", false, {"app", "--action", "backlight-off"}, Json(true), false},
      {"an action in simulation", true, {"app", "--action", "backlight-off"}, Json(true), false},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    InMemoryPreferencesStore preferences;
    // Cases with nothing stored leave the key absent rather than writing null.
    if (item.stored) preferences.setValue("showMainWindowAtLaunch", *item.stored);
    EXPECT_EQ(
        LaunchOptions::parse(item.arguments).showsMainWindowAtLaunch(item.simulating, preferences),
        item.shown);
  }
}

TEST(LaunchOptions, ShowsTheMainWindowWithoutATrayEvenInTheBackground) {
  InMemoryPreferencesStore preferences;
  preferences.setValue("showMainWindowAtLaunch", false);
  const auto background = LaunchOptions::parse({"app", "--background"});
  EXPECT_TRUE(background.showsMainWindow(false, preferences, false));
  EXPECT_FALSE(background.showsMainWindow(false, preferences, true));
  EXPECT_TRUE(background.showsMainWindow(true, preferences, false));
  EXPECT_FALSE(LaunchOptions::parse({"app"}).showsMainWindow(false, preferences, true));
}

}  // namespace
}  // namespace orvane
