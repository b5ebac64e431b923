/*
 * Checks the tool catalogue that MCPTool exposes and how a tool turns JSON call arguments into
 * ControlParams. The first test walks MCPTool::all() against a table of nine expected rows,
 * comparing name, title, control method, parameter order and annotation hints, and confirms that
 * named() finds each tool only by its exact, case-sensitive name. The schema test pins the JSON
 * Schema fragments published for several tools. The parameterised ToolArguments suite passes
 * argument text, or no arguments at all, to controlParams() and expects either the filled
 * ControlParams or a ToolInputError with an exact message.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCP/MCPTool.hpp"
#include "ToolTestSupport.hpp"

namespace orvane {
namespace {

// The loop compares by index, so the row order below also pins the order of MCPTool::all().
TEST(MCPToolCatalogue, NineToolsInOrderWithTheirMethodsAndHints) {
  // One expected catalogue entry; parameters are listed in the order the tool declares them, which
  // is also the order later error messages list them.
  struct Row {
    std::string name;
    std::string title;
    ControlMethod method;
    std::vector<std::string> parameters;
    bool readOnly;
    bool destructive;
  };
  // In this table only set_lighting and set_sleep_timers share ControlMethod::update, only
  // apply_preset is marked destructive, and only the first five are read-only.
  const std::vector<Row> rows = {
      {"list_keyboards", "列出键盘", ControlMethod::keyboards, {}, true, false},
      {"get_status", "获取键盘状态", ControlMethod::status, {"keyboard"}, true, false},
      {"get_battery", "获取键盘电量", ControlMethod::battery, {"keyboard"}, true, false},
      {"list_lighting_effects", "列出灯效", ControlMethod::effects, {"keyboard"}, true, false},
      {"list_presets", "列出灯光预设", ControlMethod::presets, {}, true, false},
      {"switch_profile",
       "切换配置档",
       ControlMethod::activateProfile,
       {"profile", "keyboard"},
       false,
       false},
      {"set_lighting",
       "设置灯光",
       ControlMethod::update,
       {"effect", "brightness", "speed", "color", "profile", "keyboard"},
       false,
       false},
      {"set_sleep_timers",
       "设置休眠时间",
       ControlMethod::update,
       {"sleep_seconds", "deep_sleep_minutes", "profile", "keyboard"},
       false,
       false},
      {"apply_preset",
       "载入灯光预设",
       ControlMethod::applyPreset,
       {"preset", "profile", "keyboard"},
       false,
       true},
  };
  // ASSERT rather than EXPECT, so the index loop never reads past either vector when the counts
  // differ.
  ASSERT_EQ(MCPTool::all().size(), rows.size());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const MCPTool tool = MCPTool::all()[index];
    const Row& row = rows[index];
    // Tags every failure inside this iteration with the tool name.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tool.name(), row.name);
    EXPECT_EQ(tool.title(), row.title);
    EXPECT_EQ(tool.method(), row.method);
    std::vector<std::string> names;
    for (const ToolParameter& parameter : tool.parameters()) names.push_back(parameter.name);
    EXPECT_EQ(names, row.parameters);
    // For every tool the annotations repeat the title, and idempotentHint is always true and
    // openWorldHint always false.
    EXPECT_EQ(tool.annotations(), (Json{{"title", row.title},
                                        {"readOnlyHint", row.readOnly},
                                        {"destructiveHint", row.destructive},
                                        {"idempotentHint", true},
                                        {"openWorldHint", false}}));
    // named() must return a value equal to the catalogue entry, so MCPTool must compare by value.
    EXPECT_EQ(MCPTool::named(row.name), tool);
    // Each listing entry carries the tool's description and a closed object schema; no tool
    // accepts extra properties.
    const Json listing = tool.listing();
    EXPECT_EQ(listing["description"], std::string(tool.description()));
    EXPECT_EQ(listing["inputSchema"]["type"], "object");
    EXPECT_EQ(listing["inputSchema"]["additionalProperties"], false);
  }
  // A near-miss name and an upper-case spelling both give nullopt: lookup does no prefix or case
  // folding.
  EXPECT_EQ(MCPTool::named("list_keyboard"), std::nullopt);
  EXPECT_EQ(MCPTool::named("LIST_KEYBOARDS"), std::nullopt);
}

TEST(MCPToolCatalogue, SchemasOfTheParameters) {
  // A tool without parameters still publishes an object schema, with empty properties and no
  // required key.
  EXPECT_EQ(MCPTool(MCPTool::Kind::listKeyboards).inputSchema(),
            parseJson(R"({"type":"object","properties":{},"additionalProperties":false})"));
  // For switch_profile only profile is required, bounded to 1..3; keyboard stays optional.
  EXPECT_EQ(MCPTool(MCPTool::Kind::switchProfile).inputSchema(), parseJson(R"({
    "type":"object","additionalProperties":false,"required":["profile"],
    "properties":{
      "profile":{"type":"integer","minimum":1,"maximum":3,"description":"配置档编号，1 起。"},
      "keyboard":{"type":"string","description":"键盘 ID，例如 046A:01E2@03100000（list_keyboards 列出）。不填时使用唯一连接的键盘。"}}})"));
  // set_lighting has no required key: its rule that at least one setting must be given is checked
  // in controlParams (see NoArgumentsSetLighting), not in the schema.
  const Json lighting = MCPTool(MCPTool::Kind::setLighting).inputSchema();
  EXPECT_FALSE(lighting.contains("required"));
  // Here the profile description gains a sentence that the current profile is used when omitted,
  // unlike the one for switch_profile.
  EXPECT_EQ(lighting["properties"]["profile"]["description"],
            "配置档编号，1 起。不填时为当前配置档。");
  // The schema bounds brightness to 0..4, but controlParams does not enforce this
  // (BrightnessOutOfRangePassesHere accepts 9).
  EXPECT_EQ(
      lighting["properties"]["brightness"],
      parseJson(
          R"({"type":"integer","minimum":0,"maximum":4,"description":"亮度：0 灭、1 低、2 中、3 高、4 全亮。"})"));
  EXPECT_EQ(
      lighting["properties"]["speed"],
      parseJson(
          R"({"type":"integer","minimum":1,"maximum":5,"description":"灯效速度：1 最慢，5 最快。"})"));
  // The pattern anchors both branches, so it accepts exactly a hash followed by six hex digits, or
  // the literal word random.
  EXPECT_EQ(
      lighting["properties"]["color"],
      parseJson(
          R"({"type":"string","pattern":"^#[0-9A-Fa-f]{6}$|^random$","description":"颜色：#RRGGBB，或 random（随机颜色）。"})"));
  const Json effect = lighting["properties"]["effect"];
  // Sixteen English effect names, compared as an ordered array.
  EXPECT_EQ(effect["enum"], parseJson(R"(["Wave","Spectrum","Breathing","Rolling","Curve","Scan",
    "Radiation","Ripples","Single Key","Static","Custom","Battle","RGB Static","Lightning","Flame",
    "Rainbow Rain"])"));
  EXPECT_EQ(
      effect["description"],
      "灯效英文名。中文对照：Wave=波纹，Spectrum=光谱，Breathing=呼吸，Rolling=霓虹，Curve=曲线，"
      "Scan=折返，Radiation=放射，Ripples=扩散，Single Key=单点亮，Static=常亮，Custom=自定义，"
      "Battle=对战，RGB Static=RGB常亮，Lightning=闪电，Flame=火焰，Rainbow "
      "Rain=彩虹雨。不同型号支持的灯效不同，可先用 list_lighting_effects 查看。");
  // The sleep_seconds description allows 0 or 30–300, and deep_sleep_minutes is capped at 300.
  const Json sleep = MCPTool(MCPTool::Kind::setSleepTimers).inputSchema()["properties"];
  EXPECT_EQ(sleep["sleep_seconds"]["description"], "休眠时间（秒）：0 为不休眠，否则 30–300。");
  EXPECT_EQ(sleep["deep_sleep_minutes"]["maximum"], 300);
  // preset is required and published as a plain string; its 256-character limit is enforced only
  // by controlParams (Preset257).
  const Json preset = MCPTool(MCPTool::Kind::applyPreset).inputSchema();
  EXPECT_EQ(preset["required"], parseJson(R"(["preset"])"));
  EXPECT_EQ(preset["properties"]["preset"],
            parseJson(R"({"type":"string","description":"预设名称或 ID（list_presets 列出）。"})"));
}

// The arguments as JSON text ("" for none), and either the parameters or the error message.
struct ArgumentCase {
  // Becomes the gtest instance name through the generator at the end of INSTANTIATE_TEST_SUITE_P,
  // so it must be a unique identifier.
  const char* name;
  MCPTool::Kind tool;
  // An empty string makes the test pass a null pointer rather than an empty object, a separate
  // path from "{}".
  std::string arguments;
  ControlParams expected;
  // Empty means the call must succeed and return expected; otherwise it must throw with this
  // message.
  std::string error;
};

class ToolArguments : public ::testing::TestWithParam<ArgumentCase> {};

// Integer rules shown by the cases: JSON integers, integral floats such as 3.0, and text with at
// most one leading sign are accepted; fractions, blanks, booleans, arrays, lone or doubled signs
// are rejected. Values must fit in int64, so text for int64 min passes while 2^63 fails, both as
// text and as a number, and 1e19 fails.
TEST_P(ToolArguments, CheckedIntoControlParams) {
  const ArgumentCase& c = GetParam();
  // Json() is null; it is only used when the text is empty, and then it is never passed.
  const Json arguments = c.arguments.empty() ? Json() : parseJson(c.arguments);
  const MCPTool tool(c.tool);
  if (c.error.empty()) {
    EXPECT_EQ(tool.controlParams(c.arguments.empty() ? nullptr : &arguments), c.expected);
  } else {
    // If controlParams returns, FAIL() ends the test; an exception of any other type escapes and
    // also fails it.
    try {
      tool.controlParams(c.arguments.empty() ? nullptr : &arguments);
      FAIL() << "expected " << c.error;
    } catch (const ToolInputError& error) {
      EXPECT_EQ(error.message, c.error);
    }
  }
}

// Builds an expected ControlParams from a default value, so each case sets only the fields it
// expects and all others must stay unset.
ControlParams params(std::function<void(ControlParams&)> fill) {
  ControlParams value;
  fill(value);
  return value;
}

using K = MCPTool::Kind;
using testing::repeated;

// Order of checks shown by the cases: undeclared names are reported first, sorted and with the
// tool's parameters listed, even when a declared argument has the wrong type; an undeclared key
// with a null value is ignored, and a null declared value counts as absent. Required parameters
// are checked next, then the at-least-one rule, and profile alone does not satisfy it.
INSTANTIATE_TEST_SUITE_P(
    Calls, ToolArguments,
    ::testing::Values(
        ArgumentCase{"NoArgumentsListKeyboards", K::listKeyboards, "", {}, ""},
        ArgumentCase{"EmptyArgumentsGetStatus", K::getStatus, "{}", {}, ""},
        ArgumentCase{"NoArgumentsSwitchProfile", K::switchProfile, "", {}, "缺少参数 profile"},
        ArgumentCase{"NoArgumentsSetLighting",
                     K::setLighting,
                     "{}",
                     {},
                     "至少指定一项：effect、brightness、speed 或 color"},
        ArgumentCase{"NoArgumentsSleep",
                     K::setSleepTimers,
                     "",
                     {},
                     "至少指定一项：sleep_seconds 或 deep_sleep_minutes"},
        ArgumentCase{"NoArgumentsPreset", K::applyPreset, "{}", {}, "缺少参数 preset"},
        ArgumentCase{"NullEffectIsAbsent",
                     K::setLighting,
                     R"({"effect":null})",
                     {},
                     "至少指定一项：effect、brightness、speed 或 color"},
        ArgumentCase{"UndeclaredSortedAndListed",
                     K::getStatus,
                     R"({"foo":1,"bar":2})",
                     {},
                     "未知参数 bar、foo；可用的参数：keyboard"},
        ArgumentCase{"UndeclaredOnToolWithoutParameters",
                     K::listPresets,
                     R"({"keyboard":"x"})",
                     {},
                     "未知参数 keyboard；这个工具没有参数"},
        ArgumentCase{"UndeclaredBeforeWrongType",
                     K::switchProfile,
                     R"({"profile":"x","zz":1})",
                     {},
                     "未知参数 zz；可用的参数：profile、keyboard"},
        ArgumentCase{
            "ColourMisspelt",
            K::setLighting,
            R"({"colour":"#FFFFFF"})",
            {},
            "未知参数 colour；可用的参数：effect、brightness、speed、color、profile、keyboard"},
        ArgumentCase{"UndeclaredNullIsIgnored", K::getStatus, R"({"zz":null})", {}, ""},
        ArgumentCase{"ProfileAloneToSetLighting",
                     K::setLighting,
                     R"({"profile":2})",
                     {},
                     "至少指定一项：effect、brightness、speed 或 color"},
        ArgumentCase{"BrightnessText", K::setLighting, R"({"brightness":"3"})",
                     params([](auto& p) { p.brightness = 3; }), ""},
        ArgumentCase{"BrightnessInteger", K::setLighting, R"({"brightness":3})",
                     params([](auto& p) { p.brightness = 3; }), ""},
        ArgumentCase{"BrightnessIntegralNumber", K::setLighting, R"({"brightness":3.0})",
                     params([](auto& p) { p.brightness = 3; }), ""},
        ArgumentCase{"BrightnessSignedText", K::setLighting, R"({"brightness":"+3"})",
                     params([](auto& p) { p.brightness = 3; }), ""},
        ArgumentCase{"BrightnessOutOfRangePassesHere", K::setLighting, R"({"brightness":9})",
                     params([](auto& p) { p.brightness = 9; }), ""},
        ArgumentCase{"BrightnessFraction",
                     K::setLighting,
                     R"({"brightness":3.5})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"BrightnessFractionText",
                     K::setLighting,
                     R"({"brightness":"3.5"})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"BrightnessLeadingBlank",
                     K::setLighting,
                     R"({"brightness":" 3"})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"BrightnessBoolean",
                     K::setLighting,
                     R"({"brightness":true})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"BrightnessSignOnly",
                     K::setLighting,
                     R"({"brightness":"-"})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"BrightnessDoubleSign",
                     K::setLighting,
                     R"({"brightness":"+-3"})",
                     {},
                     "参数 brightness 应为整数"},
        ArgumentCase{"SpeedAboveInt64Text",
                     K::setLighting,
                     R"({"speed":"9223372036854775808"})",
                     {},
                     "参数 speed 应为整数"},
        ArgumentCase{"SpeedInt64MinText", K::setLighting, R"({"speed":"-9223372036854775808"})",
                     params([](auto& p) { p.speed = std::numeric_limits<std::int64_t>::min(); }),
                     ""},
        ArgumentCase{"SpeedAboveInt64Number",
                     K::setLighting,
                     R"({"speed":9223372036854775808})",
                     {},
                     "参数 speed 应为整数"},
        ArgumentCase{
            "SpeedHugeFloat", K::setLighting, R"({"speed":1e19})", {}, "参数 speed 应为整数"},
        ArgumentCase{"SpeedArray", K::setLighting, R"({"speed":[1]})", {}, "参数 speed 应为整数"},
        ArgumentCase{
            "EffectNotText", K::setLighting, R"({"effect":1})", {}, "参数 effect 应为字符串"},
        ArgumentCase{
            "TextsUnchanged", K::setLighting,
            R"({"effect":" wave ","color":"random","keyboard":"046A:01E2@03100000","profile":2})",
            params([](auto& p) {
              // Text arguments are kept exactly; the surrounding blanks are not trimmed and the
              // name is not matched against the effect list here.
              p.effect = " wave ";
              p.color = "random";
              // The limit of 64 counts characters, not bytes: 64 multi-byte Chinese characters
              // pass, 65 ASCII letters fail, and in ColorCountsGraphemes each repeated
              // base-plus-mark unit counts once, giving 65.
              p.keyboard = "046A:01E2@03100000";
              p.profile = 2;
            }),
            ""},
        ArgumentCase{"SleepTimers", K::setSleepTimers,
                     R"({"sleep_seconds":0,"deep_sleep_minutes":"15"})", params([](auto& p) {
                       // A zero is a set value, not an absent one, so it satisfies the
                       // at-least-one rule; the text "15" is converted to the integer 15.
                       p.sleepSeconds = 0;
                       p.deepSleepMinutes = 15;
                     }),
                     ""},
        ArgumentCase{"SwitchProfile", K::switchProfile, R"({"profile":3})",
                     params([](auto& p) { p.profile = 3; }), ""},
        ArgumentCase{"SwitchProfileWrongType",
                     K::switchProfile,
                     R"({"profile":"x"})",
                     {},
                     "参数 profile 应为整数"},
        ArgumentCase{"Preset256", K::applyPreset, "{\"preset\":\"" + repeated("p", 256) + "\"}",
                     params([](auto& p) { p.preset = repeated("p", 256); }), ""},
        ArgumentCase{"Preset257",
                     K::applyPreset,
                     "{\"preset\":\"" + repeated("p", 257) + "\"}",
                     {},
                     "参数 preset 过长（257 个字符，最多 256 个）"},
        ArgumentCase{"Keyboard65",
                     K::getStatus,
                     "{\"keyboard\":\"" + repeated("k", 65) + "\"}",
                     {},
                     "参数 keyboard 过长（65 个字符，最多 64 个）"},
        ArgumentCase{"Keyboard64Chinese", K::getStatus,
                     "{\"keyboard\":\"" + repeated("键", 64) + "\"}",
                     params([](auto& p) { p.keyboard = repeated("键", 64); }), ""},
        ArgumentCase{"ColorCountsGraphemes",
                     K::setLighting,
                     "{\"color\":\"" + repeated("e\xCC\x81", 65) + "\"}",
                     {},
                     "参数 color 过长（65 个字符，最多 64 个）"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane
