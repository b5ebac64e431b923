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
// verbatim, "&" included); choosing one reports its identifier. Only where
// the menu would otherwise run off the screen it opens on does a name end
// in "…", shortened to the room that screen leaves, with the whole name as
// its item's tooltip.
class PresetMenu : public QWidget {
  Q_OBJECT

 public:
  explicit PresetMenu(std::function<void(const UUID& id)> onApply, QWidget* parent = nullptr);

  void setPresets(const std::vector<ProfilePreset>& presets);
  // Opens the menu below the button, as a click on the button does.
  void popUp();

  ThemeButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }

 private:
  // Names every item after its preset, shortening the longest names only as
  // far as the menu needs to be no wider than `room`.
  void fitNames(int room);

  std::function<void(const UUID& id)> onApply_;
  std::vector<ProfilePreset> presets_;
  ThemeButton* button_;
  QMenu* menu_;
};

}  // namespace orvane
