#pragma once

#include <memory>
#include <optional>

#include <QAbstractButton>

#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/App/AppPresentation.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QMenu;

namespace orvane {

class Dot;
class KeycapTile;
class OneLineLabel;
class SymbolView;

// The card at the top of the main window's sidebar: the shown keyboard's
// name, how it is connected and which firmware it runs (on a second line
// where one is too narrow for both), with a dot that says whether it is
// still attached; a waiting card without a keyboard. With two
// or more keyboards connected the card opens a menu of them (a check mark at
// the shown one), which picks the keyboard to show; the menu is disabled while
// the shown keyboard's write or flash runs.
//
// The card itself carries the identifier of its state ("sidebar.empty",
// "sidebar.keyboard", "sidebar.disconnectedKeyboard"); the control around it
// is "sidebar.devicePicker" while the menu exists. Names are plain text.
class DeviceCard : public KeyboardFocus<QAbstractButton> {
  Q_OBJECT

 public:
  using Store = ViewStore<AppFeature::State, AppFeature::Action>;

  explicit DeviceCard(std::shared_ptr<Store> store, QWidget* parent = nullptr);

  // Draws the card from the state; the sidebar calls it after each change.
  void render();

  // The picker's menu (its items follow the keyboard list).
  QMenu* menu() const { return menu_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class Face;
  class Subtitle;

  void openMenu();

  std::shared_ptr<Store> store_;
  std::optional<DeviceCardPresentation> shown_;
  Face* face_;
  KeycapTile* tile_;
  OneLineLabel* title_;
  Dot* dot_;
  Subtitle* subtitle_;
  SymbolView* chevron_;
  QMenu* menu_;
};

}  // namespace orvane
