#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QWidget>

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/App/AppPresentation.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Support/KeyboardSection.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

class DeviceCard;
class SidebarRow;

// The main window's left column: the device card, the section rows of the
// shown keyboard's page under "设备" ("section." and the section's title), and
// at the bottom the buttons "诊断与日志" ("sidebar.diagnostics") and "设置"
// ("sidebar.settings"), which only call back. Without a page the four rows
// every keyboard has stand inert and none is highlighted; with one, the
// highlight follows the page's shown section and a click sends the binding
// of the page's `section`. The custom-firmware row, with its "实验" badge, is
// listed while the page offers that section.
class Sidebar : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<AppFeature::State, AppFeature::Action>;

  Sidebar(std::shared_ptr<Store> store, std::function<void()> onOpenDiagnostics,
          std::function<void()> onOpenSettings, QWidget* parent = nullptr);

  DeviceCard* deviceCard() const { return card_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void choose(KeyboardSection section);

  std::shared_ptr<Store> store_;
  Observation observation_;
  // The page's switch, followed while that page is shown: it changes the
  // offered sections without an action.
  SharedSetting::Observation settingObservation_;
  std::uint64_t followedPage_ = 0;
  std::optional<SidebarPresentation> shown_;
  DeviceCard* card_;
  std::map<KeyboardSection, SidebarRow*> rows_;
};

}  // namespace orvane
