/*
 * Shows the application's tray icon and builds its context menu. A click on the icon opens or
 * closes the panel next to it. The icon and its tooltip follow the label's changed signal. The
 * label and the icon are children of this object. The panel and the menu have no parent, so the
 * destructor deletes them. An event filter on the panel stamps each hide, so the click that caused
 * the hide does not reopen it.
 */
#include "Shell/Qt/TrayIcon.hpp"

#include <utility>

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace orvane {
namespace {

// A press on the icon closes the popup before the icon reports its click.
constexpr qint64 kReopenGuardMs = 300;

}  // namespace

TrayIcon::TrayIcon(MenuBarLabel::Store store, Callbacks callbacks, QObject* parent)
    : QObject(parent),
      label_(new MenuBarLabel(store, this)),
      panel_(new MenuBarPanel(std::move(store), callbacks)),
      menu_(new QMenu()),
      icon_(new QSystemTrayIcon(this)) {
  icon_->setObjectName(QStringLiteral("tray"));
  // The filter only needs the panel's hide events, to stamp closedAt_.
  panel_->installEventFilter(this);
  panel_->setWindowRole(QStringLiteral("tray.panel"));

  menu_->setObjectName(QStringLiteral("tray.menu"));
  const auto add = [this](const char* text, const char* id, std::function<void()> call) {
    QAction* action = menu_->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromLatin1(id));
    // A null callback leaves its menu entry doing nothing instead of throwing.
    connect(action, &QAction::triggered, this, [call = std::move(call)] {
      if (call) call();
    });
  };
  add("打开面板", "tray.openPanel", [this] {
    // Only opens: toggling an already visible panel would close it.
    if (panel_ && !panel_->isVisible()) togglePanel();
  });
  add("打开 ORVANE Ruzezuv", "tray.openMain", callbacks.onOpenMainWindow);
  add("设置…", "tray.settings", callbacks.onOpenSettings);
  add("诊断与日志…", "tray.diagnostics", callbacks.onOpenDiagnostics);
  menu_->addSeparator();
  add("退出", "tray.quit", callbacks.onQuit);
  icon_->setContextMenu(menu_);

  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger) togglePanel();
  });
  connect(label_, &MenuBarLabel::changed, this, &TrayIcon::update);
  // Sets the first icon and tooltip before any change arrives.
  update();
}

TrayIcon::~TrayIcon() {
  // If the panel was already destroyed elsewhere, the QPointer is null and this delete does
  // nothing.
  delete panel_.data();
  delete menu_;
}

void TrayIcon::show() { icon_->show(); }

void TrayIcon::togglePanel() {
  if (!panel_) return;
  if (panel_->isVisible()) {
    panel_->hide();
    return;
  }
  // Example: the panel is open and the user presses the icon. The press outside hides the panel
  // and starts closedAt_. The Trigger arrives a few milliseconds later, under 300 ms, so the panel
  // stays closed instead of reopening.
  if (closedAt_.isValid() && closedAt_.elapsed() < kReopenGuardMs) return;
  panel_->popUp(icon_->geometry());
}

void TrayIcon::showMessage(const QString& title, const QString& text, bool succeeded) {
  // A failed shortcut shows the warning icon, a successful one the information icon.
  icon_->showMessage(title, text,
                     succeeded ? QSystemTrayIcon::Information : QSystemTrayIcon::Warning);
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::Hide) closedAt_.start();
  return QObject::eventFilter(watched, event);
}

void TrayIcon::update() {
  icon_->setIcon(label_->icon());
  // Plain text: the tooltip holds the keyboard's battery text only.
  icon_->setToolTip(label_->toolTip());
}

}  // namespace orvane

#include "moc_TrayIcon.cpp"
