/*
 * Tests for FollowedConfiguration, a loadable value that also keeps a revision counter and a list
 * of pending changes. Each test usually starts a read with loading<>() and feeds configuration
 * changes through follow(). It then checks two things: how judge() rates a read by its revision
 * and generation, and how take() folds the pending changes into what was read. When a value is
 * already shown, follow() applies a change to it at once. When nothing is shown, the change is
 * kept for the read, or only counted if no read is running.
 */
#include "OrvaneFeatures/Support/FollowedConfiguration.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "MenuBar/MenuBarFixtures.hpp"

namespace orvane::menubartest {
namespace {

using Configuration = FollowedConfiguration<KeyboardConfiguration>;
using Snapshot = FollowedConfiguration<VendorSnapshot>;
using Verdict = Configuration::Verdict;

// kFirst and kFirstAgain share profile number 1 with different settings, so folding must keep only
// the later change for that profile.
const ProfileConfig kFirst = profile(1, settings(0, 4));
const ProfileConfig kSecond = profile(2, settings(10, 1));
const ProfileConfig kFirstAgain = profile(1, settings(3, 0));

// A followed value with a read already started, so follow() has a read to keep its changes for.
template <class Followed>
Followed loading() {
  Followed followed;
  followed.startRead();
  return followed;
}

TEST(FollowedConfiguration, ChangesDuringTheFirstReadAreFoldedIntoItOncePerProfile) {
  Snapshot followed = loading<Snapshot>();
  for (const ProfileConfig& block : {kFirst, kSecond, kFirstAgain}) {
    // Returns false because nothing is shown yet: the change is kept in pending rather than
    // applied to a value.
    EXPECT_FALSE(followed.follow(ConfigurationChange::profile(block)));
  }
  // kFirst is gone: kFirstAgain, for the same profile, replaced it and went to the end, after
  // kSecond.
  EXPECT_EQ(followed.pending, (std::vector{ConfigurationChange::profile(kSecond),
                                           ConfigurationChange::profile(kFirstAgain)}));
  // Each follow() counts one revision, so three changes give 3 even though only two remain
  // pending.
  EXPECT_EQ(followed.revision, 3u);

  // Started before the changes, yet taken: nothing is shown it could undo.
  ASSERT_EQ(followed.judge(0, 1), Snapshot::Verdict::current);
  // The read brings the configuration and battery; the pending changes are applied on top in
  // order, and then pending is emptied.
  followed.take(snapshot(configuration(), battery(60)));
  EXPECT_EQ(*followed.value(),
            snapshot(configuration().replacing(kSecond).replacing(kFirstAgain), battery(60)));
  EXPECT_TRUE(followed.pending.empty());
}

TEST(FollowedConfiguration, AWholeConfigurationIsShownAtOnceOnlyWhereItIsTheWholeValue) {
  const auto whole = ConfigurationChange::configuration(configuration(2));

  Configuration editor = loading<Configuration>();
  editor.follow(ConfigurationChange::profile(kFirst));
  // For a KeyboardConfiguration the whole configuration is the whole value, so follow() shows it
  // at once and returns true, which also drops the kFirst change kept earlier.
  EXPECT_TRUE(editor.follow(whole));
  EXPECT_EQ(*editor.value(), configuration(2));
  EXPECT_TRUE(editor.pending.empty());

  // A snapshot lacks the battery and status only a read brings.
  Snapshot tray = loading<Snapshot>();
  tray.follow(ConfigurationChange::profile(kFirst));
  // A snapshot cannot be shown from a configuration alone, so the change is kept, and it
  // supersedes the kFirst change (pending holds only `whole`).
  EXPECT_FALSE(tray.follow(whole));
  EXPECT_EQ(tray.pending, std::vector{whole});
  tray.take(snapshot(configuration(), battery(40)));
  // The result keeps the battery from the read but the configuration from the pending change.
  EXPECT_EQ(*tray.value(), snapshot(configuration(2), battery(40)));
}

TEST(FollowedConfiguration, ReadsAreAbandonedByANewerReadOrTheKeyboardAndOutrunWhileShown) {
  Configuration followed;
  const auto first = followed.startRead();
  const auto second = followed.startRead();
  // A second startRead moves the generation on, so the first read's result would be thrown away.
  EXPECT_EQ(followed.judge(first.revision, first.generation), Verdict::abandoned);
  EXPECT_EQ(followed.judge(second.revision, second.generation), Verdict::current);
  // Nothing shown yet: a change does not outrun the read, it is folded in.
  followed.follow(ConfigurationChange::profile(kFirst));
  EXPECT_EQ(followed.judge(second.revision, second.generation), Verdict::current);

  followed.take(configuration());
  const auto third = followed.startRead();
  // take() applied the kFirst change kept during the read.
  EXPECT_EQ(*followed.value(), configuration().replacing(kFirst));  // shown while it is read
  followed.follow(ConfigurationChange::profile(kSecond));
  // Once a value is shown, kSecond is applied to it directly and bumps the revision past the one
  // the third read started at, so that read's older result is outrun.
  EXPECT_EQ(followed.judge(third.revision, third.generation), Verdict::outrun);
  // Without a revision or a generation there is nothing to compare, and the verdict is current.
  EXPECT_EQ(followed.judge(std::nullopt, std::nullopt), Verdict::current);

  const auto fourth = followed.startRead();
  // abandon() invalidates the running read without touching the shown value, which still carries
  // kSecond.
  followed.abandon();
  EXPECT_EQ(followed.judge(fourth.revision, fourth.generation), Verdict::abandoned);
  EXPECT_EQ(*followed.value(), configuration().replacing(kFirst).replacing(kSecond));
}

TEST(FollowedConfiguration, WithNothingReadAChangeOnlyCountsTheRevision) {
  for (Configuration followed : {Configuration{}, [] {
                                   Configuration failed;
                                   // A failed state, to check that it is treated like idle: there
                                   // is nothing to apply a change to.
                                   failed = Loadable<KeyboardConfiguration>::failed("x");
                                   return failed;
                                 }()}) {
    // With no value and no read, the change is neither shown nor kept; only the revision moves, to
    // 1.
    EXPECT_FALSE(followed.follow(ConfigurationChange::configuration(configuration())));
    EXPECT_EQ(followed.revision, 1u);
    EXPECT_EQ(followed.value(), nullptr);
    EXPECT_TRUE(followed.pending.empty());
  }
}

TEST(FollowedConfiguration, AWholeValueTheFeatureWroteDropsTheChangesKeptForTheRead) {
  Configuration followed = loading<Configuration>();
  followed.follow(ConfigurationChange::profile(kFirst));
  // replace() installs a value the feature wrote itself and clears pending, so kFirst is never
  // applied over it.
  followed.replace(configuration(1));
  EXPECT_EQ(*followed.value(), configuration(1));
  EXPECT_TRUE(followed.pending.empty());

  // A later read shows what it read, not the change the write outdated.
  const auto read = followed.startRead();
  ASSERT_EQ(followed.judge(read.revision, read.generation), Verdict::current);
  // The read's value is shown as it is, with nothing replayed on top.
  followed.take(configuration(2));
  EXPECT_EQ(*followed.value(), configuration(2));
}

TEST(FollowedConfiguration, AFailedReadKeepsAShownValueAndAssigningKeepsTheCounters) {
  Snapshot followed;
  // With nothing shown, fail() records the message.
  followed.fail("读取失败");
  EXPECT_EQ(*followed.failureMessage(), "读取失败");
  followed.take(snapshot());
  followed.touch();
  // With a snapshot shown, a second failure keeps that value visible instead of replacing it with
  // the message.
  followed.fail("又失败了");
  EXPECT_EQ(*followed.value(), snapshot());

  // Assigning a Loadable replaces the state but not the counters: the revision stays at 1 instead
  // of returning to 0.
  followed = Loadable<VendorSnapshot>::loading();
  EXPECT_TRUE(followed.isLoading());
  EXPECT_EQ(followed.revision, 1u);
}

}  // namespace
}  // namespace orvane::menubartest
