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
  // The screen for `keyboard` in a window tall enough for the whole column.
  Store<CF>& showScreen(const KeyboardSummary& keyboard, int height) {
    store = std::make_unique<Store<CF>>(
        CF::State(keyboard), CF(std::make_shared<const Dependencies>(Dependencies::previewValue())),
        StoreOptions{.postToMain = qtMainThreadPost()});
    window.resize(960, height);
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
