/*
 * Tests the static keyboard model catalog and the field rules of KeyboardModel. KeyboardModel::all
 * is a fixed, ordered list. The tests pin its size, selected rows, invariants shared by every row,
 * and the pairing of each wireless keyboard with the receiver row right after it. Effect lookup by
 * code and by a normalized name is checked per row. Models built straight from the constructor
 * show how lighting kind and sleep support decide the supported and applicable profile fields.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>

#include "OrvaneCore/Domain/KeyboardModel.hpp"

using namespace orvane;

namespace {

// Looks a row up by exact name and throws if it is absent, so a renamed row fails the test rather
// than yielding a default.
const KeyboardModel& row(std::string_view name) {
  for (const auto& model : KeyboardModel::all()) {
    if (model.name == name) return model;
  }
  throw std::runtime_error("no row " + std::string(name));
}

// Reduces effects to their raw codes so that lists can be compared in order.
std::vector<std::uint8_t> codes(const std::vector<LightingEffect>& effects) {
  std::vector<std::uint8_t> result;
  for (const auto& effect : effects) result.push_back(effect.rawValue);
  return result;
}

}  // namespace

TEST(KeyboardModelCatalog, ShapeAndOrder) {
  const auto& all = KeyboardModel::all();
  // ASSERT, because the indexed checks below would read out of range on a shorter list.
  ASSERT_EQ(all.size(), 61u);
  EXPECT_EQ(all[0].name, "QV BOARD 8.0 TKL RGB");
  EXPECT_EQ(all[26].name, "QV BOARD 2.0S FL NBL (new)");
  EXPECT_EQ(all[26].productID, 0xC0CE);
  EXPECT_EQ(all[27].name, "QV TAROK 75");
  // Row 28 is the receiver for row 27: it shares that keyboard's layout and effects, but has no
  // catalog name, an unpublished firmware family and no OTA interface.
  const KeyboardModel& receiver = all[28];
  EXPECT_EQ(receiver.name, "QV TAROK 75 Receiver");
  EXPECT_EQ(receiver.productID, 0x01E4);
  EXPECT_EQ(receiver.deviceIndex, 51);
  EXPECT_EQ(receiver.kind, KeyboardModel::Kind::receiver);
  EXPECT_FALSE(receiver.catalogName);
  EXPECT_EQ(receiver.firmwareFamily, KeyboardModel::FirmwareFamily::unpublished);
  EXPECT_EQ(receiver.layout, KeyboardLayout::tarok75());
  EXPECT_EQ(receiver.lightingEffects, all[27].lightingEffects);
  EXPECT_FALSE(receiver.ota);
  EXPECT_EQ(all[27], KeyboardModel::tarok75());
  EXPECT_EQ(row("QV TAROK 98"), KeyboardModel::tarok98());

  std::set<std::pair<int, int>> pairs;
  int wired = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& model = all[i];
    // insert returns false for a repeated pair, so every vendor and product ID pair must be unique
    // across the catalog.
    EXPECT_TRUE(pairs.insert({model.vendorID, model.productID}).second) << model.name;
    EXPECT_EQ(model.vendorID, 0x046A);
    EXPECT_EQ(model.vendorUsagePage, 0xFF1C);
    EXPECT_EQ(model.vendorReportID, 4);
    EXPECT_EQ(model.profileCount, 3);
    // A row has a catalog name exactly when its firmware family is not unpublished.
    EXPECT_EQ(model.catalogName.has_value(),
              model.firmwareFamily != KeyboardModel::FirmwareFamily::unpublished)
        << model.name;
    if (model.lighting == KeyboardModel::Lighting::none) {
      EXPECT_TRUE(model.lightingEffects.empty());
    }
    if (!model.isWireless) ++wired;
    // Every wireless keyboard is directly followed by its receiver.
    if (model.isWireless && model.kind == KeyboardModel::Kind::keyboard) {
      // The receiver check reads all[i + 1], so a wireless keyboard in the last row fails here
      // instead of indexing past the end.
      ASSERT_LT(i + 1, all.size());
      EXPECT_EQ(all[i + 1].name, model.name + " Receiver");
      EXPECT_EQ(all[i + 1].deviceIndex, model.deviceIndex);
    }
  }
  // 27 wired rows out of 61, so the other 34 are wireless keyboards and their receivers.
  EXPECT_EQ(wired, 27);
  // The two rows whose names differ only by the "(new)" suffix share one layout.
  EXPECT_EQ(row("QV BOARD 2.0S FL NBL").layout, row("QV BOARD 2.0S FL NBL (new)").layout);
}

TEST(KeyboardModelCatalog, UpdateInterfacesAndVerification) {
  for (const auto& model : KeyboardModel::all()) {
    // Only these two named rows have an OTA interface and support firmware update, and only the
    // first of them is hardware-verified.
    bool isTarok75 = model.name == "QV TAROK 75" || model.name == "QV TAROK 75 Critter";
    EXPECT_EQ(model.ota.has_value(), isTarok75) << model.name;
    EXPECT_EQ(model.supportsFirmwareUpdate(), isTarok75) << model.name;
    EXPECT_EQ(model.verification == KeyboardModel::Verification::hardware,
              model.name == "QV TAROK 75")
        << model.name;
  }
  EXPECT_EQ(KeyboardModel::tarok75().ota, (KeyboardModel::OTAInterface{0xFFEF, 5}));
}

TEST(KeyboardModelCatalog, Find) {
  // find matches vendor and product ID together, so changing either one gives no model.
  auto found = KeyboardModel::find(0x046A, 0x01E2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "QV TAROK 75");
  EXPECT_FALSE(KeyboardModel::find(0x046B, 0x01E2));
  EXPECT_FALSE(KeyboardModel::find(0x046A, 0x0000));
}

TEST(KeyboardModelCatalog, EffectsByCode) {
  // Code 23 names different effects on different rows, so codes are interpreted per model, and a
  // row without code 23 returns none.
  EXPECT_EQ(row("QV BOARD 3.0S Wireless Critter").effect(23)->englishName, "Lightning");
  EXPECT_EQ(row("QV TAROK 75 Critter").effect(23)->englishName, "Battle");
  EXPECT_FALSE(row("QV TAROK 75").effect(23));
  EXPECT_EQ(codes(row("ORVANE VELKO QV 10.1 Wireless").lightingEffects),
            (std::vector<std::uint8_t>{6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4}));
}

TEST(KeyboardModelCatalog, EffectsByName) {
  struct Case {
    const char* model;
    const char* text;
    std::optional<int> code;
  };
  // Name matching ignores case, spaces, tabs, line breaks, hyphens and underscores, and accepts
  // the Chinese name. It must match the whole name, and input that is empty after normalizing
  // matches nothing. The same name can map to different codes on different rows, and receivers
  // answer like their keyboards.
  const Case cases[] = {
      {"QV TAROK 75", "wave", 0},
      {"QV TAROK 98", "wave", 6},
      {"QV TAROK 98", "Rainbow Rain", 5},
      {"ORVANE VELKO QV 10.1 Wireless", "Rainbow Rain", std::nullopt},
      {"QV BOARD 8.2 Lume TKL RGB Wireless", "rgb-static", 22},
      {"QV BOARD 8.2 Lume TKL RGB Wireless Receiver", "rgb-static", 22},
      {"QV TAROK 75 Critter", "battle", 23},
      {"QV TAROK 75 Critter Receiver", "battle", 23},
      {"QV TAROK 75", "single key", 21},
      {"QV TAROK 75", "Single-Key", 21},
      {"QV TAROK 75", "SINGLE_KEY", 21},
      {"QV TAROK 75", "单点亮", 21},
      {"QV TAROK 75", "\tSingle\u3000Key\n", 21},
      {"QV TAROK 75", " ", std::nullopt},
      {"QV TAROK 75", "-_", std::nullopt},
      {"QV TAROK 75", "", std::nullopt},
      {"QV TAROK 75", "wav", std::nullopt},
      {"DU VADIR 3.0I VE VID", "wave", std::nullopt},
  };
  for (const auto& c : cases) {
    auto effect = row(c.model).effectNamed(c.text);
    EXPECT_EQ(effect ? std::optional<int>(effect->rawValue) : std::nullopt, c.code)
        << c.model << " / " << c.text;
  }
}

TEST(KeyboardModelCatalog, AllKnownEffects) {
  const auto& known = LightingEffect::allKnown();
  // Code 23 appears twice, for Battle and Lightning, so allKnown lists distinct names rather than
  // distinct codes.
  ASSERT_EQ(known.size(), 16u);
  std::vector<std::string> names;
  for (const auto& effect : known) names.push_back(effect.englishName);
  EXPECT_EQ(names, (std::vector<std::string>{"Wave", "Spectrum", "Breathing", "Rolling", "Curve",
                                             "Scan", "Radiation", "Ripples", "Single Key", "Static",
                                             "Custom", "Battle", "RGB Static", "Lightning", "Flame",
                                             "Rainbow Rain"}));
  EXPECT_EQ(codes(known),
            (std::vector<std::uint8_t>{0, 1, 2, 10, 12, 15, 18, 19, 21, 3, 8, 23, 22, 23, 24, 5}));
  EXPECT_TRUE(known[10].isCustom());
  EXPECT_FALSE(known[0].isCustom());
}

TEST(KeyboardModelCatalog, FirstUseFromManyThreads) {
  // Each thread records the address returned by concurrent first calls to all(). Clearing the
  // jthreads joins them before the comparison, and equal addresses show a single catalog instance.
  std::vector<std::jthread> threads;
  std::vector<const void*> seen(8);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &KeyboardModel::all(); });
  }
  threads.clear();
  for (const void* p : seen) EXPECT_EQ(p, seen[0]);
}

namespace {

KeyboardModel custom(KeyboardModel::Lighting lighting, bool sleep,
                     std::vector<LightingEffect> effects) {
  // Builds a model with an empty layout, three profiles, and the given lighting, sleep flag and
  // effects; every other argument is fixed.
  return KeyboardModel("Test", 0x046A, 1, 0, KeyboardModel::Kind::keyboard, false, std::nullopt,
                       0xFF1C, 4, std::nullopt, KeyboardModel::FirmwareFamily::unpublished,
                       KeyboardLayout("Empty", std::vector<KeyCap>{}), 3, lighting,
                       std::move(effects), sleep, KeyboardModel::Verification::driver);
}

using F = ProfileField;

}  // namespace

TEST(KeyboardModel, SupportedFieldsTable) {
  using L = KeyboardModel::Lighting;
  struct Case {
    L lighting;
    bool sleep;
    ProfileFieldSet fields;
  };
  // Any lighting adds effect, brightness and speed; RGB also adds random colour and colour; sleep
  // support adds the two sleep fields.
  const Case cases[] = {
      {L::none, false, {}},
      {L::none, true, {F::sleepSeconds, F::deepSleepMinutes}},
      {L::singleColor, false, {F::effect, F::brightness, F::speed}},
      {L::singleColor,
       true,
       {F::effect, F::brightness, F::speed, F::sleepSeconds, F::deepSleepMinutes}},
      {L::rgb, false, {F::effect, F::brightness, F::speed, F::randomColor, F::color}},
      {L::rgb,
       true,
       {F::effect, F::brightness, F::speed, F::randomColor, F::color, F::sleepSeconds,
        F::deepSleepMinutes}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(custom(c.lighting, c.sleep, LightingEffect::rgbEffects()).supportedFields(),
              c.fields);
  }
  // No lighting never keeps effects, whatever list is passed.
  EXPECT_TRUE(custom(L::none, false, LightingEffect::rgbEffects()).lightingEffects.empty());
  EXPECT_FALSE(custom(L::none, false, LightingEffect::rgbEffects()).hasLighting());
}

TEST(KeyboardModel, ApplicableFieldsDropUnknownEffect) {
  auto model = custom(KeyboardModel::Lighting::rgb, true, LightingEffect::rgbEffects());
  ProfileSettings settings{};
  settings.effect = 5;  // not on the RGB list
  // applicableFields drops effect when the settings' effect code is not on the model's list,
  // keeping the other supported fields.
  EXPECT_EQ(model.applicableFields(settings),
            (ProfileFieldSet{F::brightness, F::speed, F::randomColor, F::color, F::sleepSeconds,
                             F::deepSleepMinutes}));
  settings.effect = 2;
  EXPECT_TRUE(model.applicableFields(settings).count(F::effect));
}

TEST(KeyboardModel, ApplyingKeepsUnsupportedFields) {
  auto model =
      custom(KeyboardModel::Lighting::singleColor, false, LightingEffect::singleColorEffects());
  // This single-colour model without sleep takes only effect, brightness and speed from wanted;
  // colour, random colour and the sleep values stay as in base.
  ProfileSettings base{0, 1, 1, false, LEDColor{1, 2, 3}, 30, 15};
  ProfileSettings wanted{2, 4, 3, true, LEDColor{9, 9, 9}, 120, 60};
  ProfileSettings expected = base;
  expected.effect = 2;
  expected.brightness = 4;
  expected.speed = 3;
  EXPECT_EQ(model.applying(wanted, base), expected);
  wanted.effect = 1;  // Spectrum is not a single-colour effect: the base effect stays.
  expected.effect = base.effect;
  EXPECT_EQ(model.applying(wanted, base), expected);
}
