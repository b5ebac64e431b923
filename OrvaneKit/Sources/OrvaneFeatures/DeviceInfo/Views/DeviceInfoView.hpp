#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoPresentation.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QVBoxLayout;

namespace orvane {

class Badge;
class CardBackground;
class DeviceStatusTiles;
class LitKeyboard;
class Note;
class RawDataPanel;
class ScreenTask;
class ThemeButton;
class ThemeLabel;

// The overview section of a keyboard's page: a refresh bar (Ctrl+R), then a
// scrolling column of the header card with the lit-keyboard preview and the
// connection badges, the refresh-error note, the status tiles, the
// firmware-update card, the detail rows under "设备", "当前配置档" and "固件",
// and the raw HID data card. It renders DeviceInfoFeature's state and sends
// Task when it is shown, Refresh, and Delegate(Show) to switch sections.
class DeviceInfoView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<DeviceInfoFeature::State, DeviceInfoFeature::Action>;

  explicit DeviceInfoView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~DeviceInfoView() override;

 private:
  QWidget* buildHeader();
  QWidget* buildUpdateCard();
  void render();
  void renderHeader(const DeviceInfoFeature::State& state);
  void renderGroups(const DeviceInfoFeature::State& state);
  void send(DeviceInfoFeature::Action action);

  std::shared_ptr<Store> store_;
  Observation observation_;
  ScreenTask* task_ = nullptr;

  ThemeButton* refresh_ = nullptr;
  QWidget* preview_ = nullptr;
  LitKeyboard* keyboard_ = nullptr;
  ThemeLabel* title_ = nullptr;
  ThemeLabel* subtitle_ = nullptr;
  Badge* connection_ = nullptr;
  Badge* mode_ = nullptr;
  Note* refreshError_ = nullptr;
  DeviceStatusTiles* tiles_ = nullptr;
  CardBackground* updateCard_ = nullptr;
  ThemeLabel* updateHeadline_ = nullptr;
  ThemeLabel* updateDetail_ = nullptr;
  ThemeButton* goFirmware_ = nullptr;
  // One place per group title; a group is rebuilt when its rows change.
  std::map<std::string, QVBoxLayout*> groupPlaces_;
  std::map<std::string, QWidget*> groupSections_;
  std::map<std::string, DeviceInfoPresentation::DetailGroup> groups_;
  RawDataPanel* raw_ = nullptr;
  std::optional<std::uint16_t> layoutProduct_;
};

}  // namespace orvane
