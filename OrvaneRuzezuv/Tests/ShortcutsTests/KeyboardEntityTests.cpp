/*
 * Tests how KeyboardEntity turns a connected keyboard's summary, or a typed identifier, into the
 * entity shortcuts display. It also tests how KeyboardEntityQuery resolves identifiers and
 * suggestions through an AutomationDependency. Identifiers take the form vendor:product@location
 * in hex. Parsing accepts lower case but keeps the text as given, and any identifier that parses
 * yields an entity whether or not its keyboard is connected. Identifier lookups keep working when
 * listing keyboards fails or is cancelled, but suggestions pass the error on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/KeyboardEntityQuery.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane {
namespace {

using testing::ShortcutTestStack;

// Only the id and the transport change between calls; the product and manufacturer are always the
// same.
KeyboardSummary summary(KeyboardID id, std::string transport) {
  KeyboardSummary keyboard;
  keyboard.id = id;
  keyboard.product = "TAROK 75";
  keyboard.manufacturer = "ORVANE";
  keyboard.transport = std::move(transport);
  return keyboard;
}

const KeyboardID kTarok{0x046A, 0x01E2, 0x00000001};

TEST(KeyboardEntity, ConnectedKeyboardShowsItsNameTransportAndLocation) {
  const auto entity = KeyboardEntity::connected(summary(kTarok, "USB"));
  // The id text uses upper-case hex: four digits each for vendor and product, and eight for the
  // location.
  EXPECT_EQ(entity.id, "046A:01E2@00000001");
  // The display name: the manufacturer before a model name that lacks it.
  EXPECT_EQ(entity.name, "ORVANE " + KeyboardModel::tarok75().name);
  // The detail joins the transport and the location text with " · ".
  EXPECT_EQ(entity.detail, "USB · 00000001");
  EXPECT_EQ(entity.displayRepresentation(),
            (DisplayRepresentation{entity.name, entity.detail, {}}));
  EXPECT_EQ(KeyboardEntity::typeDisplayName, "ORVANE 键盘");
}

TEST(KeyboardEntity, IdentifierRules) {
  const std::vector<KeyboardSummary> connected{summary(kTarok, "USB")};
  struct Case {
    std::string identifier;
    std::vector<KeyboardSummary> connected;
    std::optional<KeyboardEntity> expected;
  };
  const std::vector<Case> cases = {
      // Connected: the connected entity.
      {"046A:01E2@00000001", connected, KeyboardEntity::connected(connected[0])},
      // Absent, model in the catalog: named by the model, not connected.
      {"046A:01E2@00000001",
       {},
       KeyboardEntity{"046A:01E2@00000001", KeyboardModel::tarok75().name + "（未连接）",
                      "00000001"}},
      // Absent, model unknown: the type's name.
      {"046A:0999@03200000", connected,
       KeyboardEntity{"046A:0999@03200000", "ORVANE 键盘（未连接）", "03200000"}},
      // Lower case parses and keeps its case, but is not the connected text.
      {"046a:01e2@0000000a",
       {},
       KeyboardEntity{"046a:01e2@0000000a", KeyboardModel::tarok75().name + "（未连接）",
                      "0000000A"}},
      {"046a:01e2@00000001", connected,
       KeyboardEntity{"046a:01e2@00000001", KeyboardModel::tarok75().name + "（未连接）",
                      "00000001"}},
      // Malformed: no entity.
      {"046A:01E2", connected, std::nullopt},
      {"046A:01E2@0000001", connected, std::nullopt},
      {" 046A:01E2@00000001", connected, std::nullopt},
      {"", connected, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyboardEntity::forIdentifier(c.identifier, c.connected), c.expected) << c.identifier;
  }
}

TEST(KeyboardEntityQuery, FindsConnectedAndRememberedKeyboardsInTheGivenOrder) {
  ShortcutTestStack stack;
  const KeyboardEntityQuery query(stack.dependency());
  const std::string connected = SimulatedKeyboardHub::primaryKeyboardID.description();
  // Four identifiers go in and three entities come out. The unparseable one is dropped, input
  // order is kept, and a repeated identifier yields a repeated entity.
  const auto entities = query.entities({"nonsense", "046a:0999@00000002", connected, connected});
  ASSERT_EQ(entities.size(), 3u);
  EXPECT_EQ(entities[0],
            (KeyboardEntity{"046a:0999@00000002", "ORVANE 键盘（未连接）", "00000002"}));
  EXPECT_EQ(entities[1], KeyboardEntity::connected(stack.keyboard()));
  EXPECT_EQ(entities[2], entities[1]);
  EXPECT_EQ(entities[1].detail, "USB · 03100000");

  // Suggestions contain only connected keyboards.
  EXPECT_EQ(query.suggestedEntities(),
            std::vector<KeyboardEntity>{KeyboardEntity::connected(stack.keyboard())});
}

TEST(KeyboardEntityQuery, ListingFailureKeepsIdentifiersButFailsSuggestions) {
  // A manager with nothing registered: every listing fails.
  const KeyboardEntityQuery query{
      AutomationDependency(std::make_shared<ShortcutDependencyManager>())};
  const std::string id = SimulatedKeyboardHub::primaryKeyboardID.description();
  // No listing is needed to resolve a parsed identifier; it falls back to the catalog model's name
  // marked as not connected.
  const auto entities = query.entities({id});
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(entities[0].name, KeyboardModel::tarok75().name + "（未连接）");
  EXPECT_THROW(query.suggestedEntities(), std::exception);
}

TEST(KeyboardEntityQuery, CancelledListingStillAnswersIdentifiers) {
  // Discovery waits for a keyboard while it settles; a stopped task gives up.
  ShortcutTestStack stack(testing::noKeyboard(), testing::pacedDiscovery());
  std::stop_source stop;
  // The stop is requested before the scope is entered, so work started under the scope sees a
  // cancelled task at once.
  stop.request_stop();
  TaskContext::StopScope scope(stop.get_token());
  const KeyboardEntityQuery query(stack.dependency());
  // The identifier still yields an entity, because resolving it does not wait on discovery.
  EXPECT_EQ(query.entities({"046A:01E2@03100000"}).size(), 1u);
  EXPECT_THROW(query.suggestedEntities(), CancellationError);
}

}  // namespace
}  // namespace orvane
