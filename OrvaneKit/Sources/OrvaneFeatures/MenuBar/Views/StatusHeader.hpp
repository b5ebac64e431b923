#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/MenuBar/MenuBarPresentation.hpp"

namespace orvane {

class ActivityIndicator;
class BatteryRing;
class SymbolLabel;
class ThemeLabel;

// The top of the tray panel: the keycap tile, the keyboard's name (one
// line), its connection and firmware, a small spinner while it is read, the
// battery ring for wireless models, and the lighting summary below.
class StatusHeader : public QWidget {
  Q_OBJECT

 public:
  explicit StatusHeader(QWidget* parent = nullptr);

  void setPresentation(const MenuBarStatusPresentation& presentation, bool isLoading);

  BatteryRing* batteryRing() const { return battery_; }

 private:
  std::optional<MenuBarStatusPresentation> shown_;
  ThemeLabel* name_;
  ThemeLabel* connection_;
  ThemeLabel* firmware_;
  ActivityIndicator* spinner_;
  BatteryRing* battery_;
  SymbolLabel* summary_;
};

}  // namespace orvane
