#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "OrvaneCore/Domain/ProfilePreset.hpp"
#include "OrvaneCore/Support/UUID.hpp"

class QMenu;

namespace orvane {

class ThemeButton;

// "载入预设到当前配置档": a button over the panel's width that opens a menu
// of the saved presets in the order given, each named as saved (shown
// verbatim, "&" included; a name too long for the panel's width ends in
// "…", and its item's tooltip holds it whole); choosing one reports its
// identifier.
class PresetMenu : public QWidget {
  Q_OBJECT

 public:
  explicit PresetMenu(std::function<void(const UUID& id)> onApply, QWidget* parent = nullptr);

  void setPresets(const std::vector<ProfilePreset>& presets);

  ThemeButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }

 private:
  std::function<void(const UUID& id)> onApply_;
  std::vector<ProfilePreset> presets_;
  ThemeButton* button_;
  QMenu* menu_;
};

}  // namespace orvane
