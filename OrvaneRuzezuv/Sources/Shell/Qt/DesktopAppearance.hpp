#pragma once

#include <cstdint>
#include <optional>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QString>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// The appearance the desktop asks for: the freedesktop colour scheme when it
// states one (1 prefers dark, 2 prefers light), else the lightness of the
// palette the platform gives the program (dark below 128).
Appearance desktopAppearance(std::optional<std::uint32_t> colorScheme, const QPalette& platform);

// Gives the program its look (installApplicationLook) in the desktop's light
// or dark appearance, and follows the desktop while the program runs.
//
// The desktop's choice comes from the XDG desktop portal's setting
// "color-scheme" of "org.freedesktop.appearance" on the session bus
// (org.freedesktop.portal.Settings, which GNOME and KDE answer), read once
// and then followed through its SettingChanged signal; without a portal, or
// while it states no preference, from the palette the platform gave the
// program before the look replaced it.
//
// Main thread only. The look is installed at once in the platform palette's
// appearance; the portal's answer comes asynchronously and may switch it.
class DesktopAppearance : public QObject {
  Q_OBJECT

 public:
  // `platform`: the application's palette before the look was installed.
  // `bus`: the session bus; a bus that is not connected leaves the palette
  // as the only source.
  DesktopAppearance(const QPalette& platform, const QDBusConnection& bus,
                    QObject* parent = nullptr);

  Appearance appearance() const { return appearance_; }
  // Whether the portal's changes reach the program: false without a bus, or
  // when the bus refused the subscription.
  bool isFollowing() const { return following_; }

 Q_SIGNALS:
  void appearanceChanged(Appearance appearance);

 private Q_SLOTS:
  void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void apply(std::optional<std::uint32_t> colorScheme);

  QPalette platform_;
  Appearance appearance_;
  bool following_ = false;
};

}  // namespace orvane
