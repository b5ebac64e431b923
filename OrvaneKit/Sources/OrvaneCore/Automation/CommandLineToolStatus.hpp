#pragma once

#include <optional>
#include <string>
#include <variant>

namespace orvane {

// What the tool installer found where the tool's link is installed or looked
// for. Which case applies is the installer's decision.
struct CommandLineToolStatus {
  // A link at `path` resolves to the tool inside this application.
  struct LinkedToBundledTool {
    std::string path;
    friend bool operator==(const LinkedToBundledTool&, const LinkedToBundledTool&) = default;
  };
  // A tool of its own stands at `path`.
  struct Standalone {
    std::string path;
    friend bool operator==(const Standalone&, const Standalone&) = default;
  };
  // `path` links to `target`, which is another application's or no executable.
  struct Other {
    std::string path;
    std::string target;
    friend bool operator==(const Other&, const Other&) = default;
  };
  struct NotInstalled {
    friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
  };

  using Case = std::variant<LinkedToBundledTool, Standalone, Other, NotInstalled>;
  Case value = NotInstalled{};

  static CommandLineToolStatus linkedToBundledTool(std::string path) {
    return {LinkedToBundledTool{std::move(path)}};
  }
  static CommandLineToolStatus standalone(std::string path) {
    return {Standalone{std::move(path)}};
  }
  static CommandLineToolStatus other(std::string path, std::string target) {
    return {Other{std::move(path), std::move(target)}};
  }
  static CommandLineToolStatus notInstalled() { return {NotInstalled{}}; }

  template <class C>
  const C* as() const noexcept {
    return std::get_if<C>(&value);
  }
  template <class C>
  bool is() const noexcept {
    return std::holds_alternative<C>(value);
  }

  // The path of a tool that can be started: that of a link to this
  // application's tool or of a standalone tool; absent for the others.
  std::optional<std::string> usablePath() const {
    if (auto linked = as<LinkedToBundledTool>()) return linked->path;
    if (auto own = as<Standalone>()) return own->path;
    return std::nullopt;
  }

  friend bool operator==(const CommandLineToolStatus&, const CommandLineToolStatus&) = default;
};

}  // namespace orvane
