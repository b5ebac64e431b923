#include "Shell/Qt/DesktopAppearance.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaType>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that is started on demand answers well within this; the program
// does not wait for it either way.
constexpr int kReadTimeoutMs = 5000;

// The colour scheme inside a portal value: Read wraps it in one variant more
// than ReadOne and SettingChanged do. Anything but an unsigned 32-bit number
// states nothing.
std::optional<std::uint32_t> colorScheme(QVariant value) {
  for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return value.value<uint>();
}

}  // namespace

Appearance desktopAppearance(std::optional<std::uint32_t> scheme, const QPalette& platform) {
  if (scheme == 1u) return Appearance::dark;
  if (scheme == 2u) return Appearance::light;
  return appearance(platform);
}

DesktopAppearance::DesktopAppearance(const QPalette& platform, const QDBusConnection& bus,
                                     QObject* parent)
    : QObject(parent), platform_(platform), appearance_(desktopAppearance(std::nullopt, platform)) {
  installApplicationLook(appearance_);
  if (!bus.isConnected()) return;
  QDBusConnection connection = bus;
  // QtDBus finds the slot's parameter types by their names, and knows
  // QDBusVariant's only once it is registered; until some message has
  // carried a variant, the connection is refused (and no match rule sent).
  qRegisterMetaType<QDBusVariant>();
  // By the portal's well-known name: QtDBus follows its owner, so that a
  // portal started later (or restarted) is heard too.
  following_ = connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"),
                                  this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
  QDBusMessage read =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  read << kGroup << kKey;
  auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(read, kReadTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    // No portal, or one without the setting: the platform's palette stands.
    if (reply.isError()) return;
    apply(colorScheme(QVariant::fromValue(reply.value())));
  });
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
  if (group != kGroup || key != kKey) return;
  apply(colorScheme(QVariant::fromValue(value)));
}

void DesktopAppearance::apply(std::optional<std::uint32_t> scheme) {
  const Appearance wanted = desktopAppearance(scheme, platform_);
  if (wanted == appearance_) return;
  appearance_ = wanted;
  installApplicationLook(appearance_);
  Q_EMIT appearanceChanged(appearance_);
}

}  // namespace orvane

#include "moc_DesktopAppearance.cpp"
