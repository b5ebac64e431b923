#pragma once

#include <memory>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>

#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

namespace orvane {

// What the tray icon shows: the keycap (filled while a keyboard is
// connected, outlined without one) followed by the battery text while the
// user's "showBatteryInMenuBar" setting is on, drawn into the icon's image;
// the tooltip carries the application's name and the spoken value. It reads
// only the state's label and that setting, and sends nothing.
//
// The shell builds one for the tray (QSystemTrayIcon), sets the icon and
// tooltip from it and again on every changed(). Main thread only.
class MenuBarLabel : public QObject {
  Q_OBJECT

 public:
  using Store = std::shared_ptr<ViewStore<MenuBarFeature::State, MenuBarFeature::Action>>;

  static constexpr const char* kAccessibleName = "ORVANE Ruzezuv";

  explicit MenuBarLabel(Store store, QObject* parent = nullptr);

  // The icon at the tray's usual heights (16 to 48), in the foreground colour.
  QIcon icon() const;
  // "ORVANE Ruzezuv · 85%", plain text.
  QString toolTip() const;
  // The label's spoken value: the battery text, "未连接", "有线" or "—".
  QString accessibleValue() const;
  // Whether the battery text is drawn now.
  bool showsBatteryText() const;

  // The colour the keycap and text are drawn in; by default the
  // application palette's window text.
  void setForeground(const QColor& color);

  // The drawing itself: `height` device-independent pixels high, as wide as
  // the keycap alone or the keycap, a gap and room for "100%" (so that the
  // width never changes with the level).
  static QImage image(const MenuBarFeature::Label& label, bool showsBattery, int height,
                      const QColor& color, double devicePixelRatio = 1.0);

 signals:
  // The icon, tooltip or value changed.
  void changed();

 private:
  void update();

  Store store_;
  Observation observation_;
  SharedSetting::Observation settingObservation_;
  MenuBarFeature::Label label_;
  bool showsBattery_ = true;
  QColor foreground_;
};

}  // namespace orvane
