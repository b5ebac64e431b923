/*
 * Builds the separate environment of one test's user. The constructor creates six subdirectories
 * in a temporary directory. plain() points the standard user variables into them, simulation()
 * adds the application's own folders on top, and options() gives the root a log ring in place of
 * the system log. messages() then filters that ring, so a test can compare what one category
 * logged.
 */
#include "CompositionTests/CompositionTestSupport.hpp"

namespace orvane::testing::composition {

IsolatedUser::IsolatedUser() {
  // Only these six folders are created here; the sim-* folders named by simulation() are not.
  for (const char* name : {"home", "data", "config", "runtime", "tmp", "app"}) {
    std::filesystem::create_directories(directory_ / name);
  }
}

EnvironmentVariables IsolatedUser::plain() const {
  return {
      {"HOME", (directory_ / "home").string()},
      {"XDG_DATA_HOME", (directory_ / "data").string()},
      {"XDG_CONFIG_HOME", (directory_ / "config").string()},
      {"XDG_RUNTIME_DIR", (directory_ / "runtime").string()},
      {"TMPDIR", (directory_ / "tmp").string()},
  };
}

EnvironmentVariables IsolatedUser::simulation(const std::string& scenario) const {
  // Starts from plain(), so a simulated root keeps the same home and XDG folders and the ORVANE_*
  // entries only add to them.
  auto environment = plain();
  environment["ORVANE_SIMULATION"] = scenario;
  environment["ORVANE_DATA_DIR"] = (directory_ / "sim").string();
  environment["ORVANE_CUSTOM_FIRMWARE_DIR"] = (directory_ / "sim-firmware").string();
  environment["ORVANE_DIAGNOSTIC_DIR"] = (directory_ / "sim-diagnostics").string();
  environment["ORVANE_DIAGNOSTIC_SAVE_DIR"] = (directory_ / "sim-saved").string();
  environment["ORVANE_CLI_INSTALL_DIR"] = (directory_ / "sim-bin").string();
  environment["ORVANE_CLAUDE_DESKTOP_CONFIG"] = (directory_ / "sim-claude-desktop.json").string();
  environment["ORVANE_CLAUDE_CODE_CONFIG"] = (directory_ / "sim-claude-code.json").string();
  return environment;
}

CompositionRoot::Options IsolatedUser::options() const {
  CompositionRoot::Options options;
  options.executable = directory_ / "app" / "OrvaneRuzezuv";
  // The ring is shared with the IsolatedUser, so a test can still read what the root logged after
  // the root has stopped.
  options.diagnostics.systemLog = systemLog;
  return options;
}

std::vector<std::string> messages(const ProcessLogRing& log, std::string_view category) {
  std::vector<std::string> result;
  for (const auto& entry : log.entries()) {
    // Entries of other categories are skipped. The order follows entries(), so a test that
    // compares whole vectors also checks the order of the messages.
    if (entry.category == category) result.push_back(entry.message);
  }
  return result;
}

}  // namespace orvane::testing::composition
