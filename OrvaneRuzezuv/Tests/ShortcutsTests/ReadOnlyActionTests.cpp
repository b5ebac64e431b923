/*
 * Tests the actions that only read a keyboard. It covers KeyboardStatusEntity built from a
 * KeyboardStatusReport, and the status and battery intents run against simulated keyboards.
 * Reports are built by hand from catalog models and a VendorSnapshot, so each case controls the
 * model's features, the battery and the stored profile. The entity fills lighting, colour and
 * sleep properties only when the model and snapshot provide them. Intent tests cover one or two
 * keyboards, refusals with exact messages, cancellation, and a manager with nothing registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaneCore/Concurrency/CancellationError.hpp"
#include "OrvaneCore/Concurrency/TaskContext.hpp"
#include "OrvaneCore/DeviceState/ProfileConfig.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvanePresentation/AutomationText.hpp"
#include "Shortcuts/GetBatteryIntent.hpp"
#include "Shortcuts/GetKeyboardStatusIntent.hpp"
#include "Shortcuts/IntentFailure.hpp"
#include "Shortcuts/KeyboardStatusEntity.hpp"
#include "Shortcuts/TurnOffBacklightIntent.hpp"
#include "Support/ShortcutTestStack.hpp"

namespace orvane {
namespace {

using testing::ShortcutTestStack;

// Looks up the catalog row for the maker's vendor ID and the given product ID.
const KeyboardModel& catalogModel(std::uint16_t productID) {
  return *KeyboardModel::findRow(KeyboardModel::makerVendorID, productID);
}
// A wired model without lighting, a wired single-colour model, a wired RGB model.
const KeyboardModel& kUnlit = catalogModel(0x0077);
const KeyboardModel& kSingleColor = catalogModel(0x00B4);
const KeyboardModel& kWiredRGB = catalogModel(0x00B7);

KeyboardStatusReport report(const KeyboardModel& model, std::optional<VendorSnapshot> snapshot) {
  KeyboardSummary keyboard;
  keyboard.id = {model.vendorID, model.productID, 0x03100000};
  keyboard.product = model.name;
  keyboard.manufacturer = "ORVANE";
  keyboard.transport = "USB";
  keyboard.releaseNumber = 0x0117;
  return {keyboard, model, std::move(snapshot)};
}

// Builds one profile block at the active index, with the settings applied as a patch to a default
// config, and decodes it into the configuration. The default active index is 1.
VendorSnapshot snapshot(const ProfileSettings& settings, std::optional<BatteryStatus> battery,
                        int activeProfile = 1) {
  const ProfileConfig block{activeProfile, ProfileConfig{}.applying(ProfilePatch(settings))};
  return VendorSnapshot{std::move(battery), std::nullopt,
                        KeyboardConfiguration::decode(activeProfile, {block})};
}

// The values let each case be traced. Effect 2 shows as "呼吸", speed 1 shows as 2 because shown
// speed counts from one, and colour {255, 114, 0} shows as "#FF7200".
const ProfileSettings kSettings{.effect = 2,
                                .brightness = 3,
                                .speed = 1,
                                .randomColor = false,
                                .color = {255, 114, 0},
                                .sleepSeconds = 120,
                                .deepSleepMinutes = 45};

TEST(KeyboardStatusEntity, PropertiesFollowTheModel) {
  const BatteryStatus charging{80, BatteryCharging::charging(), {}};
  // A charging state of other(7) counts as not charging.
  const BatteryStatus unknown{12, BatteryCharging::other(7), {}};
  ProfileSettings random = kSettings;
  random.randomColor = true;
  ProfileSettings unknownEffect = kSettings;
  // 0x3F is an effect code with no known name, so it is shown in hex form as "效果 0x3F".
  unknownEffect.effect = 0x3F;

  struct Case {
    std::string name;
    KeyboardStatusReport report;
    KeyboardStatusEntity expected;
  };
  // base fills the fields every report has; each case then adds only what its model and snapshot
  // supply.
  auto base = [](const KeyboardStatusReport& r) {
    KeyboardStatusEntity entity;
    entity.name = r.keyboard.displayName();
    entity.model = r.model.name;
    entity.connection = "USB";
    entity.firmware = "0.1.1.7";
    entity.summary = AutomationText::statusSummary(r);
    return entity;
  };
  std::vector<Case> cases;
  {
    auto r = report(KeyboardModel::tarok75(), snapshot(kSettings, charging));
    auto e = base(r);
    e.batteryPercent = 80;
    e.isCharging = true;
    // The snapshot's active index 1 is shown as profile 2, since shown profiles count from one.
    e.activeProfile = 2;
    e.effect = "呼吸";
    e.brightness = 3;
    e.speed = 2;
    e.color = "#FF7200";
    e.sleepSeconds = 120;
    e.deepSleepMinutes = 45;
    cases.push_back({"wireless RGB with sleep settings", r, e});
  }
  {
    auto r = report(KeyboardModel::tarok75(), snapshot(random, unknown, 0));
    auto e = base(r);
    e.batteryPercent = 12;
    e.isCharging = false;
    e.activeProfile = 1;
    e.effect = "呼吸";
    e.brightness = 3;
    e.speed = 2;
    e.color = "随机颜色";
    e.sleepSeconds = 120;
    e.deepSleepMinutes = 45;
    cases.push_back({"random colour, unknown charging state", r, e});
  }
  {
    // A wired RGB model has no battery or sleep fields, so those stay empty even though the
    // settings hold sleep values.
    auto r = report(kWiredRGB, snapshot(unknownEffect, std::nullopt));
    auto e = base(r);
    e.activeProfile = 2;
    e.effect = "效果 0x3F";
    e.brightness = 3;
    e.speed = 2;
    e.color = "#FF7200";
    cases.push_back({"no sleep settings, unknown effect code", r, e});
  }
  {
    // A single-colour model shows effect, brightness and speed but no colour.
    auto r = report(kSingleColor, snapshot(kSettings, std::nullopt));
    auto e = base(r);
    e.activeProfile = 2;
    e.effect = "呼吸";
    e.brightness = 3;
    e.speed = 2;
    cases.push_back({"single colour: no colour", r, e});
  }
  {
    // With no lighting, only the active profile is filled from the snapshot.
    auto r = report(kUnlit, snapshot(kSettings, std::nullopt));
    auto e = base(r);
    e.activeProfile = 2;
    cases.push_back({"no lighting", r, e});
  }
  {
    // Without a snapshot no profile data can be read, so only the base fields are set.
    auto r = report(KeyboardModel::tarok75(), std::nullopt);
    cases.push_back({"no vendor interface", r, base(r)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyboardStatusEntity entity(c.report);
    EXPECT_EQ(entity, c.expected);
    EXPECT_EQ(entity.displayRepresentation(),
              (DisplayRepresentation{entity.name, entity.summary, {}}));
  }
  // The last case has no snapshot, and its summary must end with the hint that no configuration
  // interface is available.
  EXPECT_TRUE(
      KeyboardStatusEntity(cases.back().report)
          .summary.ends_with(" · 没有配置接口，读不到配置（请用 USB 线或 2.4G 接收器连接）"));
}

// Property titles must come in exactly this order, fourteen in all. A default entity has an empty
// name and no battery.
TEST(KeyboardStatusEntity, FourteenTitledProperties) {
  std::vector<std::string> titles;
  for (const auto& property : KeyboardStatusEntity::properties())
    titles.emplace_back(property.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"名称", "型号", "电量（%）", "充电中", "连接方式",
                                              "固件版本", "当前配置档", "灯效", "亮度（0–4）",
                                              "速度（1–5）", "颜色", "休眠（秒，0 为不休眠）",
                                              "深度休眠（分钟，0 为不休眠）", "摘要"}));
  const KeyboardStatusEntity empty;
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.batteryPercent, std::nullopt);
  EXPECT_EQ(KeyboardStatusEntity::typeDisplayName, "键盘状态");
}

TEST(ReadOnlyActions, StatusAndBatteryOfTheOnlyKeyboard) {
  ShortcutTestStack stack;
  const std::string name = stack.keyboard().displayName();

  // The simulated keyboard reports 95% while charging, with profile 2 active.
  const auto status = GetKeyboardStatusIntent{std::nullopt, stack.dependency()}.perform();
  EXPECT_EQ(status.value.name, name);
  EXPECT_EQ(status.value.batteryPercent, 95);
  EXPECT_EQ(status.value.isCharging, true);
  EXPECT_EQ(status.value.activeProfile, 2);  // the simulated keyboard starts on profile 2
  EXPECT_EQ(status.value.firmware, "0.1.1.7");
  // The status dialog is the entity's summary, word for word.
  EXPECT_EQ(status.dialog, status.value.summary);
  EXPECT_TRUE(status.dialog.starts_with(name + " · 电量 95%（充电中） · ")) << status.dialog;

  const auto battery = GetBatteryIntent{std::nullopt, stack.dependency()}.perform();
  EXPECT_EQ(battery.value, 95);
  EXPECT_EQ(battery.dialog, name + " 电量 95%（充电中）");

  // An identifier that does not parse counts as no keyboard.
  const KeyboardEntity garbled{"not a keyboard", "?", "?"};
  // An unparseable identifier gives the same result as passing no keyboard.
  EXPECT_EQ((GetBatteryIntent{garbled, stack.dependency()}.perform()), battery);
}

TEST(ReadOnlyActions, ChosenKeyboardAmongTwo) {
  ShortcutTestStack stack(testing::twoKeyboards());
  const auto keyboards = stack.hub->keyboards();
  ASSERT_EQ(keyboards.size(), 2u);
  // Both keyboards share one display name (the ambiguity message lists it twice), so the first
  // keyboard's name also serves for the second.
  const std::string name = keyboards[0].displayName();

  const KeyboardEntity second = KeyboardEntity::connected(keyboards[1]);
  const auto battery = GetBatteryIntent{second, stack.dependency()}.perform();
  EXPECT_EQ(battery.value, 53);
  EXPECT_EQ(battery.dialog, name + " 电量 53%（未充电）");

  // The message lists each keyboard by name and location, joined by "、", and asks the user to
  // choose one.
  const std::string ambiguous = "连接了多把键盘（" + name + " · 03100000、" + name +
                                " · 03200000），请在操作的「键盘」参数里选择一把";
  try {
    GetKeyboardStatusIntent{std::nullopt, stack.dependency()}.perform();
    FAIL() << "no failure";
  } catch (const IntentFailure& failure) {
    EXPECT_EQ(failure.message(), ambiguous);
  }
}

TEST(ReadOnlyActions, Refusals) {
  struct Case {
    std::string name;
    SimulatedKeyboardScenario scenario;
    std::optional<KeyboardEntity> keyboard;
    std::string statusMessage;  // empty: the status is read
    std::string batteryMessage;
  };
  // The wired model's status reads fine, but its battery is refused. An identifier naming another
  // model's keyboard gets "device not found" from both actions.
  const std::vector<Case> cases = {
      {"nothing connected", testing::noKeyboard(), std::nullopt, "没有连接受支持的 ORVANE 键盘",
       "没有连接受支持的 ORVANE 键盘"},
      {"wired model", testing::keyboardOf(kWiredRGB.productID), std::nullopt, "",
       kWiredRGB.name + " 是有线键盘，没有电量"},
      {"another model's keyboard chosen",
       {},
       KeyboardEntity{"046A:0999@00000001", "ORVANE 键盘（未连接）", "00000001"},
       "未找到设备 046A:0999@00000001",
       "未找到设备 046A:0999@00000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutTestStack stack(c.scenario);
    // An empty status message means the status read must succeed; any other value is the exact
    // refusal expected.
    if (c.statusMessage.empty()) {
      EXPECT_NO_THROW((GetKeyboardStatusIntent{c.keyboard, stack.dependency()}.perform()));
    } else {
      try {
        GetKeyboardStatusIntent{c.keyboard, stack.dependency()}.perform();
        ADD_FAILURE() << "status read";
      } catch (const IntentFailure& failure) {
        EXPECT_EQ(failure.message(), c.statusMessage);
      }
    }
    try {
      GetBatteryIntent{c.keyboard, stack.dependency()}.perform();
      ADD_FAILURE() << "battery read";
    } catch (const IntentFailure& failure) {
      EXPECT_EQ(failure.message(), c.batteryMessage);
    }
  }
}

// The stop is requested before any action runs. With no keyboard and paced discovery, each action
// must throw CancellationError rather than IntentFailure, including the action that changes
// settings.
TEST(ReadOnlyActions, CancelledRunsStayCancelled) {
  ShortcutTestStack stack(testing::noKeyboard(), testing::pacedDiscovery());
  std::stop_source stop;
  stop.request_stop();
  TaskContext::StopScope scope(stop.get_token());
  EXPECT_THROW((GetKeyboardStatusIntent{std::nullopt, stack.dependency()}.perform()),
               CancellationError);
  EXPECT_THROW((GetBatteryIntent{std::nullopt, stack.dependency()}.perform()), CancellationError);
  EXPECT_THROW((TurnOffBacklightIntent{std::nullopt, std::nullopt, stack.dependency()}.perform()),
               CancellationError);
}

TEST(ReadOnlyActions, NoRegisteredAutomationIsAFailure) {
  // The manager has nothing registered, and the status intent must report this as IntentFailure.
  const AutomationDependency none(std::make_shared<ShortcutDependencyManager>());
  EXPECT_THROW((GetKeyboardStatusIntent{std::nullopt, none}.perform()), IntentFailure);
}

}  // namespace
}  // namespace orvane
