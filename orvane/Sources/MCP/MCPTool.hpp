#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneControl/ControlMethod.hpp"
#include "OrvaneControl/ControlParams.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// One argument of a tool: its name, its JSON schema and whether it must be given.
struct ToolParameter {
  std::string name;
  Json schema;
  bool required = false;

  friend bool operator==(const ToolParameter&, const ToolParameter&) = default;
};

// Arguments of a tool call that do not fit the tool: the message says which
// and why, in the user's words.
struct ToolInputError : std::exception {
  explicit ToolInputError(std::string message) : message(std::move(message)) {}
  std::string message;

  const char* what() const noexcept override { return message.c_str(); }
  friend bool operator==(const ToolInputError& a, const ToolInputError& b) {
    return a.message == b.message;
  }
};

// The nine keyboard tools of the MCP server, in the order of the tool list.
// Each names the control method it sends and checks its call's arguments into
// ControlParams. Ranges that the schemas state (brightness 0-4 and so on) are
// checked by the control service, not here.
class MCPTool {
 public:
  enum class Kind {
    listKeyboards,
    getStatus,
    getBattery,
    listLightingEffects,
    listPresets,
    switchProfile,
    setLighting,
    setSleepTimers,
    applyPreset,
  };

  static const std::array<MCPTool, 9>& all();
  // The tool whose name is exactly `name`.
  static std::optional<MCPTool> named(std::string_view name);

  constexpr MCPTool(Kind kind) : kind_(kind) {}
  constexpr Kind kind() const { return kind_; }

  std::string_view name() const;
  std::string_view title() const;
  std::string_view description() const;
  const std::vector<ToolParameter>& parameters() const;
  // {"type":"object","properties":{…},"required":[…] when any,"additionalProperties":false}
  Json inputSchema() const;
  // {"title", "readOnlyHint", "destructiveHint", "idempotentHint", "openWorldHint"}
  Json annotations() const;
  ControlMethod method() const;
  // The tool as "tools/list" describes it.
  Json listing() const;

  // Checks the "arguments" of a call (nullptr or null: none) and gives the
  // request's parameters. Throws ToolInputError at the first failed check.
  ControlParams controlParams(const Json* arguments) const;

  friend constexpr bool operator==(MCPTool, MCPTool) = default;

 private:
  Kind kind_;
};

// The longest text arguments, in characters.
inline constexpr std::size_t kPresetArgumentLimit = 256;
inline constexpr std::size_t kTextArgumentLimit = 64;

// The optional text argument `name`: a string of at most its limit in
// characters (256 for "preset", 64 for every other name), unchanged.
std::optional<std::string> stringArgument(std::string_view name, const Json& arguments);
// The optional integer argument `name`: a JSON integer, an integral number in
// the 64-bit range, or a text of an optional sign and decimal digits that fits.
std::optional<std::int64_t> integerArgument(std::string_view name, const Json& arguments);
// Throws when `arguments` has a member that is not one of `parameters`.
void rejectUndeclaredArguments(const Json& arguments, const std::vector<ToolParameter>& parameters);

}  // namespace orvane
