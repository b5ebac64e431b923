#pragma once

#include <optional>
#include <string>
#include <variant>

#include "OrvaneCore/Support/CaseAccess.hpp"

namespace orvane {

// What the tool installer found where the tool's link is installed or looked
// for. Which case applies is the installer's decision.
struct CommandLineToolStatus : CaseAccess<CommandLineToolStatus> {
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
    return of(LinkedToBundledTool{std::move(path)});
  }
  static CommandLineToolStatus standalone(std::string path) {
    return of(Standalone{std::move(path)});
  }
  static CommandLineToolStatus other(std::string path, std::string target) {
    return of(Other{std::move(path), std::move(target)});
  }
  static CommandLineToolStatus notInstalled() { return of(NotInstalled{}); }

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
