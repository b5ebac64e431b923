#pragma once

#include <optional>
#include <vector>

#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"

#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace orvane {

class SymbolView;

// The collapsible card "HID 接口与协议原始数据": collapsed, one toggle line;
// expanded, every HID interface of the keyboard and, after a successful
// vendor read, hexadecimal dumps of its battery, status and profile blocks.
// Whether it is expanded is the panel's own state (it starts collapsed), not
// the feature's.
class RawDataPanel : public CardBackground {
  Q_OBJECT

 public:
  explicit RawDataPanel(QWidget* parent = nullptr);

  void render(const DeviceInfoFeature::State& state);
  bool isExpanded() const { return expanded_; }

 private:
  void toggle();
  void rebuild();

  bool expanded_ = false;
  QAbstractButton* toggle_;
  SymbolView* chevron_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
  std::vector<HIDInterfaceSummary> interfaces_;
  std::optional<VendorSnapshot> snapshot_;
  bool built_ = false;
};

}  // namespace orvane
