/*
 * Describes the nine keyboard tools of the MCP server and turns a call's arguments into a
 * ControlParams request. Each tool's name, title, description, control method and hints sit in
 * kDefinitions, which is indexed by Kind. Its parameter list is assembled once from
 * SharedParameters and the profile helpers, then cached per Kind. That list drives both the
 * published input schema and the argument checks. controlParams first drops null members, then
 * rejects undeclared names, then reads typed values through stringArgument and integerArgument,
 * and finally applies the per-tool "at least one" and "required" rules.
 */
#include "MCP/MCPTool.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "OrvaneCore/Support/Joined.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneCore/Support/UnicodeText.hpp"
#include "OrvanePresentation/LightingText.hpp"
#include "Support/DecimalInteger.hpp"

namespace orvane {

namespace {

// One lighting effect as it is offered to clients: the English value the schema accepts, paired
// with the Chinese name shown beside it in the description.
struct EffectName {
  std::string_view english;
  std::string_view chinese;
};

// The order here is the order of the effect enum in the schema and of the pairs in
// effectDescription.
constexpr std::array<EffectName, 16> kEffectNames = {{
    {"Wave", "波纹"},
    {"Spectrum", "光谱"},
    {"Breathing", "呼吸"},
    {"Rolling", "霓虹"},
    {"Curve", "曲线"},
    {"Scan", "折返"},
    {"Radiation", "放射"},
    {"Ripples", "扩散"},
    {"Single Key", "单点亮"},
    {"Static", "常亮"},
    {"Custom", "自定义"},
    {"Battle", "对战"},
    {"RGB Static", "RGB常亮"},
    {"Lightning", "闪电"},
    {"Flame", "火焰"},
    {"Rainbow Rain", "彩虹雨"},
}};

// Builds a string parameter whose schema is only a type and a description; it is optional unless
// `required` is passed.
ToolParameter stringParameter(std::string name, std::string description, bool required = false) {
  return {std::move(name), Json{{"type", "string"}, {"description", std::move(description)}},
          required};
}

// Builds an integer parameter whose schema carries inclusive minimum and maximum bounds.
ToolParameter integerParameter(std::string name, std::int64_t minimum, std::int64_t maximum,
                               std::string description, bool required = false) {
  return {std::move(name),
          Json{{"type", "integer"},
               {"minimum", minimum},
               {"maximum", maximum},
               {"description", std::move(description)}},
          required};
}

// Builds text of the form "Wave=波纹，Spectrum=光谱，…", with a full-width comma only between pairs,
// then appends the note pointing to list_lighting_effects.
std::string effectDescription() {
  std::string text = "灯效英文名。中文对照：";
  for (std::size_t index = 0; index < kEffectNames.size(); ++index) {
    if (index > 0) text += "，";
    text += kEffectNames[index].english;
    text += "=";
    text += kEffectNames[index].chinese;
  }
  text += "。不同型号支持的灯效不同，可先用 list_lighting_effects 查看。";
  return text;
}

// The parameters that several tools share, built once on first use.
struct SharedParameters {
  ToolParameter keyboard = stringParameter(
      "keyboard",
      "键盘 ID，例如 046A:01E2@03100000（list_keyboards 列出）。不填时使用唯一连接的键盘。");
  // Each English name becomes a member of the schema's "enum", so clients are offered exactly the
  // sixteen values of kEffectNames.
  ToolParameter effect = [] {
    Json names = Json::array();
    for (const EffectName& name : kEffectNames) names.push_back(name.english);
    return ToolParameter{
        "effect", Json{{"type", "string"}, {"enum", names}, {"description", effectDescription()}},
        false};
  }();
  // The range and the text both come from LightingText::brightnessNames. With five names the
  // maximum is 4 and the text reads "亮度：0 <name0>、1 <name1>…"; with an empty list the maximum
  // would be -1.
  ToolParameter brightness = [] {
    const auto& names = LightingText::brightnessNames;
    std::vector<std::string> levels;
    for (std::size_t level = 0; level < names.size(); ++level) {
      levels.push_back(std::to_string(level) + " " + std::string(names[level]));
    }
    return integerParameter("brightness", 0, static_cast<std::int64_t>(names.size()) - 1,
                            "亮度：" + joined(levels, "、") + "。");
  }();
  ToolParameter speed = integerParameter("speed", 1, 5, "灯效速度：1 最慢，5 最快。");
  // The pattern admits exactly six hex digits after '#', in either case, or the literal "random";
  // it is published in the schema only, and stringArgument checks type and length alone.
  ToolParameter color{"color",
                      Json{{"type", "string"},
                           {"pattern", "^#[0-9A-Fa-f]{6}$|^random$"},
                           {"description", "颜色：#RRGGBB，或 random（随机颜色）。"}},
                      false};
  // The schema bounds are 0–300; the narrower 30–300 in the text is not enforced here.
  ToolParameter sleepSeconds =
      integerParameter("sleep_seconds", 0, 300, "休眠时间（秒）：0 为不休眠，否则 30–300。");
  ToolParameter deepSleepMinutes = integerParameter(
      "deep_sleep_minutes", 0, 300, "深度休眠时间（分钟）：0 为不休眠，否则 15–300。");
  // Required in the schema; controlParams enforces it separately for apply_preset.
  ToolParameter preset = stringParameter("preset", "预设名称或 ID（list_presets 列出）。", true);

  // A function-local static, so construction happens once, on first use, and is thread-safe under
  // C++11 rules; the reference stays valid for the rest of the program.
  static const SharedParameters& instance() {
    static const SharedParameters parameters;
    return parameters;
  }
};

// Built on each call rather than shared, because the required and optional forms differ in
// `required` and in their description.
ToolParameter requiredProfile() {
  return integerParameter("profile", 1, 3, "配置档编号，1 起。", true);
}

ToolParameter optionalProfile() {
  return integerParameter("profile", 1, 3, "配置档编号，1 起。不填时为当前配置档。");
}

// One row of the tool catalogue; readOnly and destructive feed the annotation hints.
struct ToolDefinition {
  MCPTool::Kind kind;
  std::string_view name;
  std::string_view title;
  std::string_view description;
  ControlMethod method;
  bool readOnly;
  bool destructive;
};

// Rows must stay in the same order as MCPTool::Kind, because definition() indexes this array by
// the enum's value.
constexpr std::array<ToolDefinition, 9> kDefinitions = {{
    {MCPTool::Kind::listKeyboards, "list_keyboards", "列出键盘",
     "列出连接的 ORVANE 键盘：ID、名称、连接方式、固件版本、是否可配置。连接多把键盘时，其他工具的 "
     "keyboard 参数填这里的 ID。",
     ControlMethod::keyboards, true, false},
    {MCPTool::Kind::getStatus, "get_status", "获取键盘状态",
     "读取键盘的电量、连接方式、固件版本、当前配置档，以及每个配置档的灯效、亮度（0–4）、速度（1–5"
     "）"
     "、颜色和休眠时间。",
     ControlMethod::status, true, false},
    {MCPTool::Kind::getBattery, "get_battery", "获取键盘电量",
     "读取无线键盘的电量百分比和是否在充电。有线型号会返回错误。", ControlMethod::battery, true,
     false},
    {MCPTool::Kind::listLightingEffects, "list_lighting_effects", "列出灯效",
     "列出这把键盘支持的灯效（中文名和英文名）。不同型号的灯效表不同，设置灯效前可先查看。",
     ControlMethod::effects, true, false},
    {MCPTool::Kind::listPresets, "list_presets", "列出灯光预设",
     "列出本机保存的灯光预设：名称、来源型号和 ID。", ControlMethod::presets, true, false},
    {MCPTool::Kind::switchProfile, "switch_profile", "切换配置档",
     "切换键盘当前使用的板载配置档（1–3）。", ControlMethod::activateProfile, false, false},
    {MCPTool::Kind::setLighting, "set_lighting", "设置灯光",
     "修改一个配置档的灯效、亮度、速度或颜色，只写指定的项；effect、brightness、speed、color "
     "至少填一项。不填 profile 时修改当前配置档。",
     ControlMethod::update, false, false},
    {MCPTool::Kind::setSleepTimers, "set_sleep_timers", "设置休眠时间",
     "修改一个配置档的休眠与深度休眠时间（只适用于无线型号），只写指定的项；sleep_seconds、"
     "deep_sleep_minutes 至少填一项。不填 profile 时修改当前配置档。",
     ControlMethod::update, false, false},
    {MCPTool::Kind::applyPreset, "apply_preset", "载入灯光预设",
     "把本机保存的灯光预设载入一个配置档，会覆盖该配置档原有的灯光与休眠设置。不填 profile "
     "时载入当前配置档。来自其他型号的预设会被拒绝。",
     ControlMethod::applyPreset, false, true},
}};

// Constant-time lookup that relies on kDefinitions being in Kind order.
const ToolDefinition& definition(MCPTool::Kind kind) {
  return kDefinitions[static_cast<std::size_t>(kind)];
}

// The order of each list is the order in which parameters are declared and named in error
// messages. The two list tools take nothing, so any argument at all is rejected for them.
std::vector<ToolParameter> makeParameters(MCPTool::Kind kind) {
  const SharedParameters& shared = SharedParameters::instance();
  switch (kind) {
    case MCPTool::Kind::listKeyboards:
    case MCPTool::Kind::listPresets:
      return {};
    case MCPTool::Kind::getStatus:
    case MCPTool::Kind::getBattery:
    case MCPTool::Kind::listLightingEffects:
      return {shared.keyboard};
    case MCPTool::Kind::switchProfile:
      return {requiredProfile(), shared.keyboard};
    case MCPTool::Kind::setLighting:
      return {shared.effect, shared.brightness, shared.speed,
              shared.color,  optionalProfile(), shared.keyboard};
    case MCPTool::Kind::setSleepTimers:
      return {shared.sleepSeconds, shared.deepSleepMinutes, optionalProfile(), shared.keyboard};
    case MCPTool::Kind::applyPreset:
      return {shared.preset, optionalProfile(), shared.keyboard};
  }
  // Reached only if `kind` holds a value outside the enumerators.
  return {};
}

// Treats a missing member, an explicit null and a non-object `arguments` the same way: as "not
// given".
const Json* argument(std::string_view name, const Json& arguments) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(name);
  if (found == arguments.end() || found->is_null()) return nullptr;
  return &*found;
}

// Accepts any JSON form of a whole number that fits in int64 and rejects everything else with
// nullopt, including booleans, arrays and objects.
std::optional<std::int64_t> integerFromJson(const Json& value) {
  // Unsigned JSON integers also count as integers, so they are excluded here and range-checked
  // below; for example, 2^63 arrives unsigned and is refused.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto raw = value.get<std::uint64_t>();
    if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(raw);
  }
  // Integral floats convert, so 5.0 gives 5; 5.5 fails because trunc gives 5, and infinity or NaN
  // fail the finite check.
  if (value.is_number_float()) {
    const double raw = value.get<double>();
    // -2^63 is representable; 2^63 is the first double beyond the range.
    constexpr double kBound = 9223372036854775808.0;
    if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < -kBound || raw >= kBound) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(raw);
  }
  // A string goes to parseDecimalInteger, so "42" counts as the integer 42.
  if (value.is_string()) return parseDecimalInteger(value.get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace

// Listed in Kind order, which is also the order of kDefinitions and the order of tools/list.
const std::array<MCPTool, 9>& MCPTool::all() {
  static constexpr std::array<MCPTool, 9> tools = {
      Kind::listKeyboards,       Kind::getStatus,      Kind::getBattery,
      Kind::listLightingEffects, Kind::listPresets,    Kind::switchProfile,
      Kind::setLighting,         Kind::setSleepTimers, Kind::applyPreset};
  return tools;
}

// Linear, case-sensitive search over the nine names; "Get_Status" or an empty name yields nullopt.
std::optional<MCPTool> MCPTool::named(std::string_view name) {
  for (const ToolDefinition& tool : kDefinitions) {
    if (tool.name == name) return MCPTool(tool.kind);
  }
  return std::nullopt;
}

std::string_view MCPTool::name() const { return definition(kind_).name; }
std::string_view MCPTool::title() const { return definition(kind_).title; }
std::string_view MCPTool::description() const { return definition(kind_).description; }
ControlMethod MCPTool::method() const { return definition(kind_).method; }

// All nine lists are built together on the first call to any tool; a function-local static gives
// thread-safe initialisation and stable references.
const std::vector<ToolParameter>& MCPTool::parameters() const {
  static const std::array<std::vector<ToolParameter>, 9> parameters = [] {
    std::array<std::vector<ToolParameter>, 9> built;
    for (const MCPTool tool : all()) {
      built[static_cast<std::size_t>(tool.kind())] = makeParameters(tool.kind());
    }
    return built;
  }();
  return parameters[static_cast<std::size_t>(kind_)];
}

// Mirrors the checks in controlParams: "additionalProperties" false matches
// rejectUndeclaredArguments, and "required" lists the parameters flagged as required.
Json MCPTool::inputSchema() const {
  Json properties = Json::object();
  Json required = Json::array();
  for (const ToolParameter& parameter : parameters()) {
    properties[parameter.name] = parameter.schema;
    if (parameter.required) required.push_back(parameter.name);
  }
  Json schema = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
  // Omitted when empty, so tools with no required parameter carry no "required" member.
  if (!required.empty()) schema["required"] = required;
  return schema;
}

// Every tool is marked idempotent and closed-world; only the readOnly and destructive hints vary
// by row.
Json MCPTool::annotations() const {
  const ToolDefinition& tool = definition(kind_);
  return Json{{"title", tool.title},
              {"readOnlyHint", tool.readOnly},
              {"destructiveHint", tool.destructive},
              {"idempotentHint", true},
              {"openWorldHint", false}};
}

Json MCPTool::listing() const {
  return Json{{"name", name()},
              {"title", title()},
              {"description", description()},
              {"inputSchema", inputSchema()},
              {"annotations", annotations()}};
}

// Checks run in a fixed order, and the first failure throws. Undeclared names are reported before
// any type error, then the shared keyboard and profile arguments are checked, then the tool's own
// arguments.
ControlParams MCPTool::controlParams(const Json* arguments) const {
  Json given = Json::object();
  if (arguments && arguments->is_object()) {
    for (const auto& [key, value] : arguments->items()) {
      // A null member counts as absent, so {"profile": null} passes even for a tool with no
      // profile parameter.
      if (!value.is_null()) given[key] = value;
    }
  }
  // Because undeclared names have already been rejected, the keyboard and profile reads below stay
  // empty for tools that do not declare them.
  rejectUndeclaredArguments(given, parameters());

  ControlParams params;
  params.keyboard = stringArgument("keyboard", given);
  params.profile = integerArgument("profile", given);
  switch (kind_) {
    case Kind::switchProfile:
      // The schema marks profile as required, but clients may skip schema validation, so the
      // requirement is enforced here as well.
      if (!params.profile) throw ToolInputError("缺少参数 profile");
      break;
    case Kind::setLighting:
      params.effect = stringArgument("effect", given);
      params.brightness = integerArgument("brightness", given);
      params.speed = integerArgument("speed", given);
      params.color = stringArgument("color", given);
      // For example, {"profile": 2} alone reaches this check and throws, because nothing would be
      // written.
      if (!params.effect && !params.brightness && !params.speed && !params.color) {
        throw ToolInputError("至少指定一项：effect、brightness、speed 或 color");
      }
      break;
    case Kind::setSleepTimers:
      params.sleepSeconds = integerArgument("sleep_seconds", given);
      params.deepSleepMinutes = integerArgument("deep_sleep_minutes", given);
      if (!params.sleepSeconds && !params.deepSleepMinutes) {
        throw ToolInputError("至少指定一项：sleep_seconds 或 deep_sleep_minutes");
      }
      break;
    case Kind::applyPreset:
      params.preset = stringArgument("preset", given);
      if (!params.preset) throw ToolInputError("缺少参数 preset");
      break;
    default:
      break;
  }
  return params;
}

// Throws for a non-string. Length is counted with unicode::characterCount against the limit chosen
// by name, so a 65-character keyboard ID fails with "65 个字符，最多 64 个". Otherwise the text is
// returned unchanged.
std::optional<std::string> stringArgument(std::string_view name, const Json& arguments) {
  const Json* value = argument(name, arguments);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw ToolInputError("参数 " + std::string(name) + " 应为字符串");
  const std::string& text = value->get_ref<const std::string&>();
  // Only "preset" gets the longer limit of 256; every other name gets 64.
  const std::size_t limit = name == "preset" ? kPresetArgumentLimit : kTextArgumentLimit;
  const std::size_t count = unicode::characterCount(text);
  if (count > limit) {
    throw ToolInputError("参数 " + std::string(name) + " 过长（" + std::to_string(count) +
                         " 个字符，最多 " + std::to_string(limit) + " 个）");
  }
  return text;
}

// An absent or null argument gives nullopt; a present value that integerFromJson refuses, such as
// true or "1.5", throws.
std::optional<std::int64_t> integerArgument(std::string_view name, const Json& arguments) {
  const Json* value = argument(name, arguments);
  if (!value) return std::nullopt;
  if (auto integer = integerFromJson(*value)) return integer;
  throw ToolInputError("参数 " + std::string(name) + " 应为整数");
}

// Collects every unknown name before throwing, so a single message reports all of them along with
// the declared names.
void rejectUndeclaredArguments(const Json& arguments,
                               const std::vector<ToolParameter>& parameters) {
  if (!arguments.is_object()) return;
  std::vector<std::string> undeclared;
  for (const auto& member : arguments.items()) {
    const std::string& key = member.key();
    const bool declared = std::any_of(parameters.begin(), parameters.end(),
                                      [&](const ToolParameter& p) { return p.name == key; });
    if (!declared) undeclared.push_back(key);
  }
  if (undeclared.empty()) return;
  // Byte order of UTF-8 is code-point order.
  std::sort(undeclared.begin(), undeclared.end());
  std::vector<std::string> names;
  for (const ToolParameter& parameter : parameters) names.push_back(parameter.name);
  std::string message = "未知参数 " + joined(undeclared, "、") + "；";
  // For example, {"zeta":1,"alpha":2} sent to list_keyboards gives "未知参数 alpha、zeta；这个工具没有参数".
  message += names.empty() ? "这个工具没有参数" : "可用的参数：" + joined(names, "、");
  throw ToolInputError(message);
}

}  // namespace orvane
