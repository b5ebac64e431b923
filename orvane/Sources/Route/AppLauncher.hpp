#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvaneControl/ControlClient.hpp"

namespace orvane {

// Starts the application and waits for its control socket.
struct AppLauncher {
  // The application's executable: "OrvaneRuzezuv" in the directory of the
  // tool's own executable (both are installed in <prefix>/lib/orvane-ruzezuv/,
  // the tool's link on PATH resolved). Never a PATH look-up.
  static std::optional<std::filesystem::path> applicationPath(
      const std::optional<std::filesystem::path>& toolExecutable);

  // Starts the application with "--background" in a session of its own,
  // its standard streams on /dev/null, and returns at once; the application
  // outlives the tool. Throws CLIError::appUnavailable when it is missing
  // or cannot be started.
  static void launch(const std::optional<std::filesystem::path>& toolExecutable);

  using Sleep = std::function<void(std::chrono::milliseconds)>;
  using Connect = std::function<std::unique_ptr<ControlClient>()>;

  // Tries `connect` up to `attempts` times, sleeping `interval` before each
  // try and dropping every failure; CLIError::appUnavailable "已启动 ORVANE
  // Ruzezuv，但 10 秒内没有响应" after the last. Without `sleep` it sleeps
  // under the task's stop token, which ends the wait with CancellationError.
  static std::unique_ptr<ControlClient> waitForApp(
      const Connect& connect, int attempts = 100,
      std::chrono::milliseconds interval = std::chrono::milliseconds(100), const Sleep& sleep = {});
};

}  // namespace orvane
