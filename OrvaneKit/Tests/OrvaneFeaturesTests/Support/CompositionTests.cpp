/*
 * Exercises how a parent feature composes child features: optional children tied to one instance,
 * sibling children reduced through their own case, alerts and bindings. Each TestStore test sends
 * actions with the expected state change and waits on the fixture's probe for effect milestones.
 * It then moves the shared clock, expects each resulting action with receive, and ends with
 * finish. ViewStoreTest instead drives a live Store and checks that scoped views read child state,
 * route sends through the parent and notify observers only for their own slice.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "OrvaneFeatures/Support/ManualMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"
#include "Support/RuntimeTestFixture.hpp"

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

using CompositionTest = RuntimeTest;

TEST_F(CompositionTest, ReplacingOrDroppingAnOptionalChildEndsWhatItsInstanceStarted) {
  enum class Ending { rebuiltForTheSameKeyboard, dropped };
  for (const Ending ending : {Ending::rebuiltForTheSameKeyboard, Ending::dropped}) {
    // SCOPED_TRACE labels any failure with the ending's ordinal: 0 for the rebuild, 1 for the
    // drop.
    SCOPED_TRACE(static_cast<int>(ending));
    // A fresh probe on each pass keeps the first pass's milestones from satisfying the second
    // pass's waits.
    probe = std::make_shared<Probe>();
    TestStore<P> store(P::State{}, parent(), parentOptions());
    store.send(P::OpenPage{"K"}, [](P::State& state) { state.page = J::State{"K", {}}; });
    // One job still asleep, one that has already sent its result.
    store.send(P::Page{J::Start{1, 5}}, [](P::State& state) { state.log = {"page has 0"}; });
    store.send(P::Page{J::Start{2, 1, false, false}},
               [](P::State& state) { state.log.push_back("page has 0"); });
    // Job 1 must have started before the ending so its cancellation can be seen. Advancing 1s lets
    // job 2 send its Done, which is still waiting when the page ends.
    ASSERT_TRUE(probe->waitFor("started 1"));
    clock->advance(1s);
    ASSERT_TRUE(probe->waitFor("sent 2"));

    if (ending == Ending::rebuiltForTheSameKeyboard) {
      // Equal to the old page, so the state does not change; still a new instance.
      store.send(P::OpenPage{"K"});
    } else {
      store.send(P::ClosePage{}, [](P::State& state) { state.page = std::nullopt; });
    }
    // Either ending cancels the old instance's job 1, even in the rebuild case where the state
    // compares equal.
    ASSERT_TRUE(probe->waitFor("cancelled 1"));
    store.finish();  // the old page's Done{2} is dropped
  }
}

TEST_F(CompositionTest, ANewInstanceKeepsItsOwnEffectsApartFromTheOldOnesAndFromSiblings) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  store.send(P::OpenPage{"K"}, [](P::State& state) { state.page = J::State{"K", {}}; });
  store.send(P::Page{J::Start{1, 5, true}}, [](P::State& state) { state.log = {"page has 0"}; });
  // The Left sibling runs job 3 with cancel-in-flight too; it must survive both the page's rebuild
  // and the new page's start.
  store.send(P::Left{J::Start{3, 7, true}});
  ASSERT_TRUE(probe->waitFor("started 1"));
  // Reopening the same name builds a new page instance, which cancels the old instance's job 1.
  store.send(P::OpenPage{"K"});
  ASSERT_TRUE(probe->waitFor("cancelled 1"));
  // The same ID with cancel-in-flight, in the new instance: neither the
  // sibling's job nor anything else is touched.
  store.send(P::Page{J::Start{2, 6, true}},
             [](P::State& state) { state.log.push_back("page has 0"); });
  // After 6s only the new page's job 2 has finished; the sibling's job 3 finishes one second
  // later, at 7s in all.
  clock->advance(6s);
  // The page reduces Done first, then the parent records the page's log size, so it logs "page has
  // 1".
  store.receive<P::Page>([](P::State& state) {
    state.page->log = {"done 2"};
    state.log.push_back("page has 1");
  });
  clock->advance(1s);
  store.receive<P::Left>([](P::State& state) { state.left.log = {"done 3"}; });
  store.finish();
}

TEST_F(CompositionTest, AnOptionalChildReducesItsActionBeforeTheParentAndOnlyWhilePresent) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  // With no page open, the Page action reaches only the parent, which logs "page absent"; the note
  // is kept nowhere.
  store.send(P::Page{J::Note{"lost"}}, [](P::State& state) { state.log = {"page absent"}; });
  store.send(P::OpenPage{"K"}, [](P::State& state) { state.page = J::State{"K", {}}; });
  store.send(P::Page{J::Note{"x"}}, [](P::State& state) {
    state.page->log = {"x"};
    state.log.push_back("page has 1");  // the parent saw the page after it took the note
  });
  store.finish();
}

TEST_F(CompositionTest, ChildEffectsComeBackWrappedInTheirCase) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  // Each action the child's Burst effect sends comes back wrapped as a Right action. They arrive
  // in the depth-first order EffectTests checks: note a, then Nested with no state change, then
  // notes b and c.
  store.send(P::Right{J::Burst{}});
  // The predicate checks that the wrapped child action is a Note before the state change is
  // applied.
  store.receive<P::Right>(
      [](const P::Right& right) { return std::holds_alternative<J::Note>(right.action); },
      [](P::State& state) { state.right.log = {"a"}; });
  store.receive<P::Right>();
  store.receive<P::Right>([](P::State& state) { state.right.log.push_back("b"); });
  store.receive<P::Right>([](P::State& state) { state.right.log.push_back("c"); });
  store.finish();
}

TEST_F(CompositionTest, AnAlertIsClearedByAButtonOrADismissalAndStaleAlertActionsAreDropped) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  const auto alert = P::confirmation();
  store.send(P::ShowAlert{}, [&](P::State& state) { state.alert = alert; });
  // pressed turns the first button into its alert action; reducing it clears the alert and logs
  // "confirmed".
  store.send(P::Alert{pressed(alert.buttons[0])}, [](P::State& state) {
    state.alert.reset();
    state.log = {"confirmed"};
  });
  // A second press of the same button arrives after the alert is gone.
  store.send(P::Alert{pressed(alert.buttons[0])});

  // The alert is shown again so the dismissal path starts from a present alert.
  store.send(P::ShowAlert{}, [&](P::State& state) { state.alert = alert; });
  // "取消" has no action: pressing it dismisses.
  ASSERT_TRUE(std::holds_alternative<AlertDismissed>(pressed(alert.buttons[1])));
  // The dismissal only clears the alert; the log keeps "confirmed".
  store.send(P::Alert{pressed(alert.buttons[1])}, [](P::State& state) { state.alert.reset(); });
  store.finish();
}

TEST_F(CompositionTest, ABindingSetsItsField) {
  TestStore<P> store(P::State{}, parent(), parentOptions());
  // set takes a member pointer and a value, and reducing it writes just that field.
  store.send(BindingAction<P::State>::set(&P::State::name, "VELKO"),
             [](P::State& state) { state.name = "VELKO"; });
  store.send(BindingAction<P::State>::set(&P::State::number, 3),
             [](P::State& state) { state.number = 3; });
  store.finish();
}

// Each test builds a live Store on main's poster rather than a TestStore, so sends are reduced at
// once and read back through state() and views.
class ViewStoreTest : public RuntimeTest {
 protected:
  ManualMainThread main;
  Store<P> store{P::State{}, parent(), StoreOptions{main.poster(), nullptr}};
};

TEST_F(ViewStoreTest, AFieldScopeReadsTheChildAndSendsThroughTheParent) {
  const auto root = store.view();
  const auto left = root->scope<&P::State::left, P::Left>();
  int changes = 0;
  // The observation is held for the whole test, so its callback counts each notification for the
  // Left slice.
  const Observation observation = left->observe([&] { ++changes; });
  left->send(J::Note{"x"});
  EXPECT_EQ(left->state().log, std::vector<std::string>{"x"});
  EXPECT_EQ(store.state().left.log, std::vector<std::string>{"x"});
  EXPECT_EQ(changes, 1);
  left->send(J::Start{1, 1});  // changes nothing
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(left->isPresent());
}

TEST_F(ViewStoreTest, AnOptionalScopeStaysWithItsInstance) {
  const auto root = store.view();
  // With no page yet, scopeIfPresent yields null instead of a view.
  EXPECT_EQ((root->scopeIfPresent<&P::State::page, P::Page>()), nullptr);
  store.send(P::OpenPage{"A"});
  const auto page = root->scopeIfPresent<&P::State::page, P::Page>();
  ASSERT_NE(page, nullptr);
  int changes = 0;
  const Observation observation = page->observe([&] { ++changes; });

  // A change to a sibling slice does not notify the page's observer.
  store.send(P::Left{J::Note{"elsewhere"}});
  EXPECT_EQ(changes, 0);
  page->send(J::Note{"p"});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(page->state().log, std::vector<std::string>{"p"});

  // Reopening builds a new instance. The old view is notified once, is no longer present and keeps
  // its last state, and its sends no longer reach the store.
  store.send(P::OpenPage{"A"});  // a new page for the same name
  EXPECT_FALSE(page->isPresent());
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(page->state().log, std::vector<std::string>{"p"});  // the old page's last state
  page->send(J::Note{"late"});
  EXPECT_TRUE(store.state().page->log.empty());

  // A new scope is needed to reach the new instance.
  const auto next = root->scopeIfPresent<&P::State::page, P::Page>();
  ASSERT_NE(next, nullptr);
  next->send(J::Note{"q"});
  EXPECT_EQ(store.state().page->log, std::vector<std::string>{"q"});
}

}  // namespace
}  // namespace orvane::testing
