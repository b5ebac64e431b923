/*
 * Checks the texts, symbols and tones that the presentation functions derive from a lab State.
 * Most cases start from loadedState(), change one thing through a small lambda, and compare the
 * result with an expected value from a table whose label is printed on failure. Covered are the
 * installed-firmware card, variant rows, editor summary, option groups, default names,
 * confirmation alerts, install hint, page content and transfer texts. None of these tests call
 * into a client.
 */
#include <gtest/gtest.h>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"
#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"

namespace orvane::testing::customfirmware {
namespace {

namespace P = CustomFirmwarePresentation;
using Tone = InstalledPresentation::Tone;

// Ignores the time it is given and returns one constant text, so the expected details that mention
// when a build was written do not depend on the clock, time zone or locale.
std::string fixedDate(std::chrono::sys_seconds) { return "2026年1月1日 08:08"; }

TEST(CustomFirmwarePresentation, InstalledFirmwareCard) {
  // Applies a change to a fresh loadedState(), so each case differs from the fully loaded lab by
  // one thing.
  const auto with = [](auto change) { return loadedStateWith(change); };
  // Builds a loaded device status with firmware version 0x0117 and the given image CRC; that CRC
  // alone decides which card the cases below get.
  const auto device = [](std::uint32_t crc) {
    return Loadable<DeviceFirmwareStatus>::loaded({0x0117, crc});
  };
  // A build of a variant deleted since, one of a variant changed since, and
  // one of the stock image that no definition knows.
  Lab::Library history = library();
  // Record 0x70 names variant 8, which is not in the library. Record 0x71 names the second saved
  // variant, which still exists but has no built CRC. Record 0x72 names no variant at all.
  history.records = {record(0x70, 0x3333, variant(8, "旧方案", {{"glow", "on"}})),
                     record(0x71, 0x4444, history.variants[1]), record(0x72, 0x5555, std::nullopt)};
  // Installs the history library and a device reading with the given CRC, so the CRC picks which
  // of the three records matches.
  const auto withHistory = [&](std::uint32_t crc) {
    return with([&](State& s) {
      s.library = Loadable<Lab::Library>::loaded(history);
      s.device = device(crc);
    });
  };
  // Expected values give, in order, a title, a detail line, a symbol name and a tone. In the
  // catalog-loading case the device reports the stock CRC 0xAB17, yet the card is unknown, because
  // without definitions nothing can be recognised.
  const struct {
    const char* label;
    State state;
    InstalledPresentation expected;
  } cases[] = {
      {"not read",
       with([](State& s) { s.device = {}; }),
       {"尚未读取", "", "questionmark.circle", Tone::neutral}},
      {"reading",
       with([](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); }),
       {"读取中…", "", "hourglass", Tone::neutral}},
      {"read failed",
       with([](State& s) { s.device = Loadable<DeviceFirmwareStatus>::failed("超时：读固件"); }),
       {"无法读取", "超时：读固件", "exclamationmark.triangle", Tone::warning}},
      {"catalog still loading",
       with([](State& s) { s.catalog = Loadable<DefinitionCatalog>::loading(); }),
       {"未知固件", "镜像 CRC 0x0000AB17 · 不是已知的原厂镜像，也不是本机写入过的方案",
        "questionmark.diamond", Tone::warning}},
      {"unknown",
       with([&](State& s) { s.device = device(0x99); }),
       {"未知固件", "镜像 CRC 0x00000099 · 不是已知的原厂镜像，也不是本机写入过的方案",
        "questionmark.diamond", Tone::warning}},
      {"stock",
       loadedState(),
       {"原厂固件 0.1.1.7", "镜像 CRC 0x0000AB17", "checkmark.seal", Tone::stock}},
      {"a saved variant",
       with([&](State& s) { s.device = device(0x1111AAAA); }),
       {"自定义方案「日常」", "镜像 CRC 0x1111AAAA · 与方案当前内容一致", "wand.and.stars",
        Tone::custom}},
      {"a deleted variant's build",
       withHistory(0x3333),
       {"方案「旧方案」的早期版本", "镜像 CRC 0x00003333 · 2026年1月1日 08:08 写入 · 方案已删除",
        "clock.arrow.circlepath", Tone::custom}},
      {"a changed variant's build",
       withHistory(0x4444),
       {"方案「夜间」的早期版本", "镜像 CRC 0x00004444 · 2026年1月1日 08:08 写入 · 方案此后已修改",
        "clock.arrow.circlepath", Tone::custom}},
      {"an earlier stock build",
       withHistory(0x5555),
       {"原厂固件", "镜像 CRC 0x00005555 · 2026年1月1日 08:08 写入", "clock.arrow.circlepath",
        Tone::custom}},
  };
  // Each case calls installed() with fixedDate as the date formatter.
  for (const auto& c : cases) EXPECT_EQ(P::installed(c.state, fixedDate), c.expected) << c.label;
}

TEST(CustomFirmwarePresentation, VariantRows) {
  State state = loadedState();
  state.editor->rename("日常（草稿）");
  state.editor->select("off", *state.currentDefinition()->option("fnlock"));
  // 0x1111AAAA is the built CRC of variant 1, so its row is marked installed and its summary
  // appends that CRC. Variant 2 has no built CRC. Variant 3 belongs to the older definition and
  // gets no row.
  state.device = Loadable<DeviceFirmwareStatus>::loaded({1, 0x1111AAAA});
  // The saved selections count, not the draft's; only the name follows the draft.
  EXPECT_EQ(P::variantRows(state),
            (std::vector<VariantRowPresentation>{
                {uuid(1), "日常（草稿）", "改动 1 项 · 0x1111AAAA", true, true},
                {uuid(2), "夜间", "改动 2 项", false, false},
            }));

  // Unknown entries do not count against a definition; without one every entry does.
  Lab::Library withUnknown = library();
  // turbo is not an option of the definition and blue is not a value of glow, so while the
  // definition is loaded neither counts as a change.
  withUnknown.variants[1].selections = {{"turbo", "1"}, {"glow", "blue"}};
  State unknown = loadedState();
  unknown.library = Loadable<Lab::Library>::loaded(withUnknown);
  EXPECT_EQ(P::variantRows(unknown)[1].summary, "与原厂相同");
  // With the catalog loading there is no definition to check against, so both entries count.
  unknown.catalog = Loadable<DefinitionCatalog>::loading();
  EXPECT_EQ(P::variantRows(unknown)[1].summary, "改动 2 项");
  // The device here still reports the stock CRC 0xAB17, not the built 0x1111AAAA of the first
  // variant.
  EXPECT_FALSE(P::variantRows(unknown)[0].isInstalled);
}

TEST(CustomFirmwarePresentation, EditorSummary) {
  // Opens the variant with this id in the editor before applying the change.
  const auto with = [](std::uint8_t id, auto change) {
    return loadedStateWith([&](State& s) {
      s.select(uuid(id));
      change(s);
    });
  };
  // Byte counts count only bytes whose value the edits change. The fnlock edit rewrites two bytes
  // but only the first differs, giving 1 byte. The glow edit changes all three, so the second
  // variant's fnlock plus glow gives 4.
  const struct {
    const char* label;
    State state;
    std::string expected;
  } cases[] = {
      {"built", loadedState(), "改动 1 项 · 1 字节 · 镜像 CRC 0x1111AAAA"},
      {"not built, stock loaded", with(2, [](State&) {}), "改动 2 项 · 4 字节 · 保存后计算 CRC"},
      {"edited: never the stored CRC", with(1, [](State& s) { s.editor->rename("x"); }),
       "改动 1 项 · 1 字节 · 保存后计算 CRC"},
      {"no stock", with(2, [](State& s) { s.stock = Loadable<FirmwarePackage>::failed("x"); }),
       "改动 2 项 · 4 字节 · 获取原厂镜像后计算 CRC"},
      {"back to stock",
       with(1, [](State& s) { s.editor->select("off", *s.currentDefinition()->option("fnlock")); }),
       "与原厂相同 · 保存后计算 CRC"},
      {"no editor", with(1, [](State& s) { s.select(std::nullopt); }), ""},
      {"no definition", with(1, [](State& s) { s.definitionID = "other-0100"; }), ""},
  };
  // A stored CRC appears only for a built variant opened without draft changes. Otherwise the
  // suffix depends on whether the stock image is loaded. With no editor or no current definition
  // the summary is empty.
  for (const auto& c : cases) EXPECT_EQ(P::editorSummary(c.state), c.expected) << c.label;
}

TEST(CustomFirmwarePresentation, OptionGroups) {
  // The saved variant turns fnlock on and gives glow the value blue, which glow does not have;
  // debounce is then set to fast only in the draft.
  VariantEditor editor(variant(1, "x", {{"fnlock", "on"}, {"glow", "blue"}}));
  editor.select("fast", *definition().option("debounce"));
  // Groups come back in the definition's order, including the group with no options.
  const auto groups = OptionGroupPresentation::groups(definition(), editor);
  ASSERT_EQ(groups.size(), 3u);

  EXPECT_EQ(groups[0].id, "keys");
  EXPECT_EQ(groups[0].detail, "改动按键的行为");
  // fnlock is verified and debounce experimental, and only fnlock has a value to switch on. A
  // named stock value gets a stock suffix, while debounce's unnamed stock value shows a
  // placeholder. The final flag is set only for debounce, which is changed in the draft but not in
  // the saved variant.
  EXPECT_EQ(groups[0].options, (std::vector<OptionRowPresentation>{
                                   {"fnlock",
                                    "Fn 锁定",
                                    "开机即锁定 Fn",
                                    false,
                                    true,
                                    "on",
                                    "off",
                                    "on",
                                    {{"off", "关（原厂）"}, {"on", "开"}},
                                    false},
                                   {"debounce",
                                    "防抖",
                                    std::nullopt,
                                    true,
                                    false,
                                    std::nullopt,
                                    "stock",
                                    "fast",
                                    {{"stock", "原厂值"}, {"fast", "快"}, {"slow", "慢"}},
                                    true},
                               }));
  EXPECT_FALSE(groups[0].isExperimental()) << "a mixed group";
  // Both rows differ from their stock value: fnlock is on in the saved variant and debounce is
  // fast in the draft.
  EXPECT_EQ(groups[0].changedCount(), 2);
  // A value the option does not have reads as its stock value.
  EXPECT_EQ(groups[1].options[0].selectedValueID, "off");
  EXPECT_TRUE(groups[1].isExperimental());
  // blue reads as off, the stock value, so nothing in the lights group counts as changed.
  EXPECT_EQ(groups[1].changedCount(), 0);
  EXPECT_TRUE(groups[2].options.empty());
  EXPECT_FALSE(groups[2].isExperimental()) << "an empty group";

  // A toggle whose values are all stock values has nothing to turn on.
  FirmwareDefinition odd = definition();
  // Both values of the first option become stock values, the second one with an empty name.
  odd.options[0].values = {value("a", "甲", true), value("b", "", true)};
  const auto oddRow =
      OptionGroupPresentation::groups(odd, VariantEditor(variant(1, "x", {})))[0].options[0];
  EXPECT_FALSE(oddRow.onValueID);
  EXPECT_FALSE(oddRow.showsSwitch());
  EXPECT_EQ(oddRow.choices,
            (std::vector<OptionChoicePresentation>{{"a", "甲（原厂）"}, {"b", "原厂值"}}));
}

TEST(CustomFirmwarePresentation, DefaultNames) {
  // Builds variants with ids 1, 2, and so on, in the given order and with no selections, so only
  // their names matter.
  const auto named = [](std::vector<std::string> names) {
    std::vector<FirmwareVariant> list;
    std::uint8_t id = 1;
    for (auto& name : names) list.push_back(variant(id++, std::move(name), {}));
    return list;
  };
  EXPECT_EQ(Lab::newVariantName({}), "方案 1");
  // Three names without numbers still give 4, so the list size counts. Two names numbered 3 and 2
  // also give 4 rather than 3, so names already taken count too.
  EXPECT_EQ(Lab::newVariantName(named({"a", "b", "c"})), "方案 4");
  EXPECT_EQ(Lab::newVariantName(named({"方案 3", "方案 2"})), "方案 4");
  EXPECT_EQ(Lab::newVariantName(named({"方案 2", "方案 3", "x"})), "方案 4");
  // A copy appends the copy suffix; further copies are numbered from 2 upward, past every copy
  // name already in the list.
  EXPECT_EQ(Lab::duplicateVariantName("日常", named({"日常"})), "日常 副本");
  EXPECT_EQ(Lab::duplicateVariantName("日常", named({"日常", "日常 副本"})), "日常 副本 2");
  // The list need not contain the original: three taken copy names give the fourth.
  EXPECT_EQ(Lab::duplicateVariantName("日常", named({"日常 副本", "日常 副本 2", "日常 副本 3"})),
            "日常 副本 4");
  // Names compare exactly as stored.
  EXPECT_EQ(Lab::duplicateVariantName("A", named({"a 副本"})), "A 副本");
}

TEST(CustomFirmwarePresentation, Confirmations) {
  using Button = AlertButton<Lab::AlertAction>;
  const KeyboardSummary keyboard = wiredKeyboard();
  const std::string name = keyboard.displayName();
  const auto daily = library().variants[0];

  // The CRC argument is that of the built package and is printed as 0x plus eight hex digits. The
  // last argument says whether the keyboard already runs this variant, which changes only the
  // title, as checked just below.
  const auto install = Lab::installAlert(variantInstall(daily, 0xABC), keyboard, false);
  EXPECT_EQ(install.title, "写入方案「日常」？");
  EXPECT_EQ(install.message,
            "将向 " + name +
                " 写入方案「日常」（6000 字节，CRC 0x00000ABC）。"
                "这是按逆向分析修改的固件；行为异常时可以随时恢复原厂固件。"
                "写入约需 30 秒，期间请勿拔线、断电或让电脑休眠。完成后键盘会自动重启。");
  // The confirming button carries the lab action to send; the cancel button carries none.
  EXPECT_EQ(install.buttons,
            (std::vector<Button>{{"开始写入", AlertButtonRole::destructive, Lab::ConfirmInstall{}},
                                 {"取消", AlertButtonRole::cancel, std::nullopt}}));
  EXPECT_EQ(Lab::installAlert(variantInstall(daily), keyboard, true).title,
            "键盘已是方案「日常」，确定重新写入？");

  // Restoring uses the stock package, whose CRC 0xAB17 matches the definition.
  const auto restore = Lab::installAlert(stockInstall(), keyboard, false);
  EXPECT_EQ(restore.title, "恢复原厂固件？");
  // No risk sentence for the stock image.
  EXPECT_EQ(restore.message,
            "将向 " + name +
                " 写入原厂固件（6000 字节，CRC 0x0000AB17）。"
                "写入约需 30 秒，期间请勿拔线、断电或让电脑休眠。完成后键盘会自动重启。");

  // The delete action carries the id of the variant to delete, so confirming needs no other state.
  const auto remove = Lab::deleteAlert(uuid(4), "夜间");
  EXPECT_EQ(remove.title, "删除方案「夜间」？");
  EXPECT_EQ(remove.message, "方案文件会被删除；写入记录保留，之后仍能认出键盘上的这个版本。");
  EXPECT_EQ(remove.buttons, (std::vector<Button>{
                                {"删除", AlertButtonRole::destructive, Lab::ConfirmDelete{uuid(4)}},
                                {"取消", AlertButtonRole::cancel, std::nullopt}}));

  // With no variant to select next, the message is empty and the discard action carries nullopt.
  const auto discard = Lab::discardAlert(std::nullopt);
  EXPECT_EQ(discard.title, "放弃未保存的修改？");
  EXPECT_EQ(discard.message, "");
  EXPECT_EQ(discard.buttons,
            (std::vector<Button>{
                {"放弃修改", AlertButtonRole::destructive, Lab::DiscardAndSelect{std::nullopt}},
                {"继续编辑", AlertButtonRole::cancel, std::nullopt}}));
}

TEST(CustomFirmwarePresentation, InstallHintTakesTheFirstRuleThatHolds) {
  // Like loadedStateWith, but lets a case swap in another keyboard.
  const auto with = [](auto change, KeyboardSummary keyboard = wiredKeyboard()) {
    return loadedStateWith(change, std::move(keyboard));
  };
  // Several cases also break rules ranked below their own, so each expected hint shows which rule
  // wins. Busy comes with no cable, a disconnect and no stock; no cable comes with no stock; no
  // stock comes with an unsaved rename.
  const struct {
    const char* label;
    State state;
    std::string hint;
  } cases[] = {
      {"busy beats everything",
       with(
           [](State& s) {
             // waitingForReboot counts as busy, so the write warning wins over a wireless,
             // disconnected keyboard with no stock.
             s.phase = Phase::waitingForReboot();
             s.isConnected = false;
             s.stock = {};
           },
           wirelessKeyboard()),
       "写入中，期间不要拔线、断电或让电脑休眠。"},
      {"no cable", with([](State& s) { s.stock = {}; }, wirelessKeyboard()),
       "请用 USB 线有线连接键盘。"},
      {"disconnected", with([](State& s) { s.isConnected = false; }), "请用 USB 线有线连接键盘。"},
      {"no stock", with([](State& s) {
         s.stock = Loadable<FirmwarePackage>::failed("x");
         s.editor->rename("x");
       }),
       "先获取原厂固件，再写入方案。"},
      {"unsaved", with([](State& s) { s.editor->rename("x"); }), "先保存方案，再写入。"},
      {"ready", loadedState(), "写入约 30 秒，期间不要拔线。"},
      {"no variant open", with([](State& s) { s.select(std::nullopt); }),
       "写入约 30 秒，期间不要拔线。"},
  };
  // An open variant with nothing to save, or no variant at all, gives the ready hint.
  for (const auto& c : cases) EXPECT_EQ(P::installHint(c.state), c.hint) << c.label;
}

TEST(CustomFirmwarePresentation, PageContentAndLines) {
  EXPECT_EQ(P::pageContent(loadedState()), CustomFirmwarePageContent::lab);
  // A fresh state for an unknown model is already unsupported, before any catalog is loaded.
  EXPECT_EQ(P::pageContent(State(foreignKeyboard())), CustomFirmwarePageContent::unsupportedModel);
  State empty(wiredKeyboard());
  // A loaded but empty catalog is what yields noDefinitions.
  empty.catalog = Loadable<DefinitionCatalog>::loaded(DefinitionCatalog{});
  EXPECT_EQ(P::pageContent(empty), CustomFirmwarePageContent::noDefinitions);
  // The folder as this computer names it; a simulation reads none.
  EXPECT_EQ(P::noDefinitionsText(empty), "模拟键盘只带内置的示例定义，不读取定义文件夹");
  // Once a definitions folder is set, the text quotes it in full.
  empty.definitionsFolder = "/srv/ann/.data/OrvaneRuzezuv/CustomFirmware/Definitions";
  EXPECT_EQ(P::noDefinitionsText(empty),
            "把 .orvanefw 定义文件放进「/srv/ann/.data/OrvaneRuzezuv/CustomFirmware/Definitions」"
            "后重新打开本页");
  // A catalog that is idle, loading or failed still shows the lab, so noDefinitions needs a loaded
  // catalog.
  for (const auto& catalog :
       {Loadable<DefinitionCatalog>::idle(), Loadable<DefinitionCatalog>::loading(),
        Loadable<DefinitionCatalog>::failed("x")}) {
    State state(wiredKeyboard());
    state.catalog = catalog;
    EXPECT_EQ(P::pageContent(state), CustomFirmwarePageContent::lab);
  }

  // The line joins the definition name, the image size in bytes and the CRC as 0x plus eight
  // uppercase hex digits.
  EXPECT_EQ(P::definitionLine(definition()), "TAROK 75 固件 0.1.1.7 · 6000 字节 · CRC 0x0000AB17");
  EXPECT_EQ(P::stockLoadedText(stockPackage()),
            "已获取：QV_TAROK75_WIRELESS_0117 · CRC 0x0000AB17 ✓");
  // For a local file only the file name is shown, not its folder.
  EXPECT_EQ(P::stockLoadedText(localStockPackage()), "已获取：TAROK75_0117.exe · CRC 0x0000AB17 ✓");
  // Entries are shown as passed, joined by the ideographic comma.
  EXPECT_EQ(P::unknownSelectionsText({"turbo", "glow=blue"}),
            "方案包含当前定义不认识的选项：turbo、glow=blue");
}

TEST(CustomFirmwarePresentation, PhaseTexts) {
  // With a total of zero reports the text speaks of entering update mode, not progress. Once a
  // total is known it shows the percent, then sent and total.
  EXPECT_EQ(P::transferText({0, 0, 0}), "正在进入升级模式…");
  EXPECT_EQ(P::transferText({0, 1, 0}), "传输中 0%  ·  0 / 1 个报文");
  EXPECT_EQ(P::transferText({120, 287, 42}), "传输中 42%  ·  120 / 287 个报文");
  // Finished holds the target text, the read-back status (version and CRC) and no recording
  // failure.
  const Phase::Finished finished{"方案「日常」", {0x0117, 0xABC}, std::nullopt};
  EXPECT_EQ(P::finishedTitle(finished), "已写入方案「日常」，键盘读回的 CRC 与写入镜像一致");
  // The detail shows the read-back CRC, 0xABC padded to eight digits.
  EXPECT_EQ(P::finishedDetail(finished),
            "固件 CRC 0x00000ABC · 按官方建议：关闭键盘电源后重新插拔 USB 线。");
}

TEST(CustomFirmwarePresentation, VariantListActionsBecomeLabActions) {
  // Each list action maps to the lab action of the matching kind, and Select also carries its
  // variant id across.
  EXPECT_TRUE(std::holds_alternative<Lab::SelectVariant>(
      VariantListAction{VariantListAction::Select{uuid(2)}}.action()));
  EXPECT_EQ(
      std::get<Lab::SelectVariant>(VariantListAction{VariantListAction::Select{uuid(2)}}.action())
          .id,
      uuid(2));
  EXPECT_TRUE(std::holds_alternative<Lab::NewVariantTapped>(
      VariantListAction{VariantListAction::Create{}}.action()));
  EXPECT_TRUE(std::holds_alternative<Lab::DuplicateVariantTapped>(
      VariantListAction{VariantListAction::Duplicate{}}.action()));
  EXPECT_TRUE(std::holds_alternative<Lab::DeleteVariantTapped>(
      VariantListAction{VariantListAction::Delete{}}.action()));
}

}  // namespace
}  // namespace orvane::testing::customfirmware
