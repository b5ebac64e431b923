#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace orvane::testing {

// The part of the XDG desktop portal that tells the desktop's colour scheme,
// on a test's own bus: org.freedesktop.portal.Desktop answers Read of
// "org.freedesktop.appearance" "color-scheme" (wrapped twice, as portals
// answer Read) and announces a new scheme with SettingChanged.
class AppearancePortal : public QDBusVirtualObject {
 public:
  static constexpr const char* kService = "org.freedesktop.portal.Desktop";
  static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
  static constexpr const char* kInterface = "org.freedesktop.portal.Settings";

  AppearancePortal(QDBusConnection bus, std::uint32_t scheme) : bus_(bus), scheme_(scheme) {
    if (!bus_.registerVirtualObject(QString::fromLatin1(kPath), this) ||
        !bus_.registerService(QString::fromLatin1(kService))) {
      throw std::runtime_error("the portal's name or path is taken");
    }
  }
  // Drops the service name before the path.
  ~AppearancePortal() override {
    bus_.unregisterService(QString::fromLatin1(kService));
    bus_.unregisterObject(QString::fromLatin1(kPath));
  }
  AppearancePortal(const AppearancePortal&) = delete;
  AppearancePortal& operator=(const AppearancePortal&) = delete;

  // 0 no preference, 1 dark, 2 light.
  void setColorScheme(std::uint32_t scheme) {
    scheme_ = scheme;
    QDBusMessage changed =
        QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                   QStringLiteral("SettingChanged"));
    // The signal carries the value wrapped once, while the Read reply below wraps it twice.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(static_cast<uint>(scheme)));
    bus_.send(changed);
  }

  // An empty string means no introspection data is offered.
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Returning false leaves calls to other interfaces or members unhandled here.
    if (message.interface() != QLatin1String(kInterface) ||
        message.member() != QLatin1String("Read")) {
      return false;
    }
    const auto arguments = message.arguments();
    // Read takes exactly two arguments; any other namespace or key gets a NotFound error reply,
    // which still counts as handled.
    if (arguments.size() != 2 ||
        arguments[0].toString() != QLatin1String("org.freedesktop.appearance") ||
        arguments[1].toString() != QLatin1String("color-scheme")) {
      connection.send(message.createErrorReply(
          QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key")));
      return true;
    }
    // For scheme 1, the reply is a variant holding a variant holding uint 1.
    const QDBusVariant inner(static_cast<uint>(scheme_.load()));
    connection.send(
        message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }

 private:
  QDBusConnection bus_;
  // Atomic, so that handleMessage can load the value while setColorScheme stores it from another
  // thread.
  std::atomic<std::uint32_t> scheme_;
};

}  // namespace orvane::testing
