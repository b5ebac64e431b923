/*
 * Tests PresetEntity, which presents a stored ProfilePreset to shortcuts, and PresetEntityQuery,
 * which lists, looks up and searches presets through the stack's preset store. The fixture adds
 * three presets in a fixed order. Listings and lookups follow store order, lookups by id drop
 * unknown and repeated ids, and text search ignores case and accents. Store errors reach callers
 * as IntentFailure, while cancellation passes through unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/PresetEntity.hpp"
#include "Shortcuts/PresetEntityQuery.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane {
namespace {

using testing::ShortcutTestStack;

std::vector<std::string> names(const std::vector<PresetEntity>& entities) {
  std::vector<std::string> result;
  for (const auto& entity : entities) result.push_back(entity.name);
  return result;
}

// modelName is set only when the product ID is in the catalog. An unknown product ID and no
// product ID both read as fit for any model.
TEST(PresetEntity, SubtitleNamesTheCatalogModelOrAnyModel) {
  struct Case {
    std::optional<std::uint16_t> productID;
    std::optional<std::string> modelName;
    std::string subtitle;
  };
  const std::string tarok = KeyboardModel::tarok75().name;
  const std::vector<Case> cases = {
      {KeyboardModel::tarok75().productID, tarok, tarok},
      {std::nullopt, std::nullopt, "适用于任何型号"},
      {0x0999, std::nullopt, "适用于任何型号"},
  };
  for (const auto& c : cases) {
    const ProfilePreset preset(UUID::random(), "夜间", {}, c.productID, {});
    const auto entity = PresetEntity::from(preset);
    EXPECT_EQ(entity.id, preset.id);
    EXPECT_EQ(entity.name, "夜间");
    EXPECT_EQ(entity.modelName, c.modelName);
    EXPECT_EQ(entity.displayRepresentation(), (DisplayRepresentation{"夜间", c.subtitle, {}}));
  }
  EXPECT_EQ(PresetEntity::typeDisplayName, "灯光预设");
}

class PresetEntityQueryTest : public ::testing::Test {
 protected:
  ShortcutTestStack stack;
  // The query is built before the presets are added, yet it lists them, so the query reads the
  // store when called rather than when built.
  PresetEntityQuery query{stack.dependency()};
  ProfilePreset office = stack.addPreset("Café Office", 0x01E2);
  ProfilePreset game = stack.addPreset("游戏 RGB", std::nullopt);
  ProfilePreset night = stack.addPreset("夜间", 0x0999);
};

TEST_F(PresetEntityQueryTest, ListsFindsAndSearchesInStoreOrder) {
  EXPECT_EQ(names(query.allEntities()),
            (std::vector<std::string>{"Café Office", "游戏 RGB", "夜间"}));
  EXPECT_EQ(stack.presets->listedUnder, DiagnosticOrigin::automation);

  // Results follow store order, not request order: night is asked for first but office comes
  // first. The unknown id and the second night are dropped.
  EXPECT_EQ(names(query.entities(std::vector<UUID>{night.id, UUID::random(), office.id, night.id})),
            (std::vector<std::string>{"Café Office", "夜间"}));

  struct Search {
    std::string text;
    std::vector<std::string> found;
  };
  // "cafe" finds "Café", so accents are ignored, and "OFFICE" shows case is ignored. Empty text
  // finds nothing rather than everything.
  const std::vector<Search> searches = {
      {"cafe", {"Café Office"}},
      {"OFFICE", {"Café Office"}},
      {"rgb", {"游戏 RGB"}},
      {"夜", {"夜间"}},
      {"", {}},
      {"键盘", {}},
  };
  for (const auto& search : searches) {
    EXPECT_EQ(names(query.entities(std::string_view(search.text))), search.found) << search.text;
  }
}

TEST_F(PresetEntityQueryTest, StoreFailureBecomesIntentFailureAndCancellationStays) {
  // The store's list hook throws a storage error, and the query must turn it into an IntentFailure
  // carrying userFacingMessage of that error.
  stack.presets->onList = [] { throw OrvaneError::storage("磁盘已满"); };
  try {
    query.allEntities();
    FAIL() << "no failure";
  } catch (const IntentFailure& failure) {
    EXPECT_EQ(failure.message(), userFacingMessage(OrvaneError::storage("磁盘已满")));
  }

  // Cancellation is not wrapped as IntentFailure, for text search and for id lookups alike.
  stack.presets->onList = [] { throw CancellationError{}; };
  EXPECT_THROW(query.entities(std::string_view("x")), CancellationError);
  EXPECT_THROW(query.entities(std::vector<UUID>{office.id}), CancellationError);
}

}  // namespace
}  // namespace orvane
