#pragma once

#include <memory>

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

// What the tray icon shows: the keycap on a badge of its own (white and
// filled on the brand colour while a keyboard is connected, outlined on grey
// without one) and, while the user's "showBatteryInMenuBar" setting is on,
// the battery level drawn into the same square; the tooltip carries the
// application's name and the spoken value. It reads only the state's label
// and that setting, and sends nothing.
//
// A tray gives an icon a square of 16 to 48 pixels on a panel of any colour,
// and the desktop's panel colour is not the application's palette: the
// badge brings its own colours, light enough to stand out of a dark panel
// and dark enough for a light one, with a light rim for panels of its own
// lightness. The level is a bar along the badge's foot where digits would be
// too small, and the number itself in the 48-pixel icon.
//
// The shell builds one for the tray (QSystemTrayIcon), sets the icon and
// tooltip from it and again on every changed(). Main thread only.
class MenuBarLabel : public QObject {
  Q_OBJECT

 public:
  using Store = std::shared_ptr<ViewStore<MenuBarFeature::State, MenuBarFeature::Action>>;

  static constexpr const char* kAccessibleName = "ORVANE Ruzezuv";

  explicit MenuBarLabel(Store store, QObject* parent = nullptr);

  // The icon at the tray's usual sizes (16, 22, 24, 32 and 48 pixels).
  QIcon icon() const;
  // "ORVANE Ruzezuv · 85%", plain text.
  QString toolTip() const;
  // The label's spoken value: the battery text, "未连接", "有线" or "—".
  QString accessibleValue() const;
  // Whether the battery text is drawn now.
  bool showsBatteryText() const;

  // The drawing itself: a square `side` device-independent pixels wide.
  static QImage image(const MenuBarFeature::Label& label, bool showsBattery, int side,
                      double devicePixelRatio = 1.0);

 Q_SIGNALS:
  // The icon, tooltip or value changed.
  void changed();

 private:
  void update();

  Store store_;
  Observation observation_;
  SharedSetting::Observation settingObservation_;
  MenuBarFeature::Label label_;
  bool showsBattery_ = true;
};

}  // namespace orvane
