// The configuration screen over the preview clients, drawn in both palettes
// to build/screenshots/ for a person to look at.

// The library's headers before Qt's: Qt defines "emit" as a macro.
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "ViewTestSupport.hpp"

namespace orvane {
namespace {

using namespace viewtest;
using CF = ConfigurationFeature;

class ConfigurationScreenshot : public ::testing::Test {
 protected:
  static constexpr int kWidth = 960;

  // The screen for `keyboard` in a window tall enough for the whole column.
  Store<CF>& showScreen(const KeyboardSummary& keyboard, int height,
                        Dependencies dependencies = Dependencies::previewValue()) {
    store = std::make_unique<Store<CF>>(
        CF::State(keyboard), CF(std::make_shared<const Dependencies>(std::move(dependencies))),
        StoreOptions{.postToMain = qtMainThreadPost()});
    window.resize(kWidth, height);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ConfigurationView(store->view(), &window));
    window.show();
    return *store;
  }

  // Declared first: the window (and the view in it) goes before the store.
  std::unique_ptr<Store<CF>> store;
  QWidget window;
};

TEST_F(ConfigurationScreenshot, ThePreviewConfigurationWithAnEditAndABanner) {
  Store<CF>& store = showScreen(KeyboardClient::previewKeyboard(), 1640);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return store.state().configuration.value() != nullptr &&
               store.state().presets.value() != nullptr;
      },
      5000));
  store.send(CF::Edit::brightness(2));
  store.send(CF::Edit::sleepSeconds(120));
  store.send(CF::LoadPresetTapped{PresetClient::previewPreset().id});
  QApplication::processEvents();
  writeScreenshots(&window, QStringLiteral("configuration"));
}

TEST_F(ConfigurationScreenshot, ALongPresetNameStaysInsideTheWindow) {
  // One word without a place to break it, as a file may name a preset.
  ProfilePreset imported = PresetClient::previewPreset();
  imported.name = "Aurora";
  for (int index = 0; index < 16; ++index) imported.name += "BorealisNight";
  Dependencies dependencies = Dependencies::previewValue();
  dependencies.presetClient.presets = [imported] { return std::vector<ProfilePreset>{imported}; };
  dependencies.presetClient.importFile = [imported](const std::filesystem::path&) {
    return imported;
  };
  Store<CF>& store = showScreen(KeyboardClient::previewKeyboard(), 1400, dependencies);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return store.state().configuration.value() != nullptr &&
               store.state().presets.value() != nullptr;
      },
      5000));
  store.send(CF::ImportFileSelected{std::filesystem::path("/tmp/a.orvaneprofile")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.state().banner.has_value(); }, 5000));
  QApplication::processEvents();
  // The banner and the list take the window's width; neither widens it.
  EXPECT_EQ(window.width(), kWidth);
  EXPECT_LE(window.minimumSizeHint().width(), kWidth);
  writeScreenshots(&window, QStringLiteral("configuration-long-name"));
}

TEST_F(ConfigurationScreenshot, AKeyboardOutsideTheCatalog) {
  KeyboardSummary unknown = KeyboardClient::previewKeyboard();
  unknown.id.productID = 0x7777;
  Store<CF>& store = showScreen(unknown, 420);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return store.state().configuration.failureMessage() != nullptr; }, 5000));
  store.send(CF::ExportFinished{Error(OrvaneError::storage("Permission denied"))});
  QApplication::processEvents();
  writeScreenshots(&window, QStringLiteral("configuration-failed"));
}

}  // namespace
}  // namespace orvane
