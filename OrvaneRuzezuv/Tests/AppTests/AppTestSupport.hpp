#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "CompositionTests/CompositionTestSupport.hpp"
#include "OrvaneTestSupport/Eventually.hpp"
#include "Shell/Qt/OrvaneRuzezuvApp.hpp"
#include "Shell/TerminationSignal.hpp"

namespace orvane::testing::app {

// Runs the main loop until `condition` holds; false when it does not within
// `limit` (which only keeps a broken build from hanging).
inline bool processUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return eventually(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
      },
      limit);
}

// The program as main() builds it, in simulation in a temporary home, with
// the termination's end and the save dialog of diagnostic archives answered
// by the test.
class AppFixture : public ::testing::Test {
 protected:
  void TearDown() override { app.reset(); }

  OrvaneRuzezuvApp& start(std::vector<std::string> arguments = {"OrvaneRuzezuv"}, bool tray = true,
                          const std::string& scenario = "wireless") {
    return startIn(user.simulation(scenario), std::move(arguments), tray);
  }

  // In `environment` (user.plain(): outside simulation).
  OrvaneRuzezuvApp& startIn(EnvironmentVariables environment,
                            std::vector<std::string> arguments = {"OrvaneRuzezuv"},
                            bool tray = true) {
    app = std::make_unique<OrvaneRuzezuvApp>(OrvaneRuzezuvApp::Options{
        .environment = std::move(environment),
        .arguments = std::move(arguments),
        .composition = user.options(),
        .bus = std::move(bus),
        .trayAvailable = tray,
        .terminationSignal = TerminationSignal::install(),
        .deadline = Termination::after(std::chrono::seconds(20)),
        .expire = [this] { ++expirations; },
        .finish =
            [this] {
              ++finishes;
              if (onFinish) onFinish();
            },
        .adjustHooks =
            [this](ApplicationHooks& hooks) {
              hooks.chooseArchiveDestination = [this](const auto&, const std::stop_token&) {
                ++saveDialogs;
                return archiveDestination;
              };
            },
    });
    return *app;
  }

  std::vector<std::string> log(std::string_view category) const {
    return composition::messages(*user.systemLog, category);
  }

  composition::IsolatedUser user;
  // The bus side the next start hands the program; none: no bus.
  std::unique_ptr<ApplicationBus> bus;
  std::unique_ptr<OrvaneRuzezuvApp> app;
  std::atomic<int> expirations{0};
  int finishes = 0;
  // What the test checks at the moment the program would end.
  std::function<void()> onFinish;
  std::atomic<int> saveDialogs{0};
  std::optional<std::filesystem::path> archiveDestination;
};

}  // namespace orvane::testing::app
