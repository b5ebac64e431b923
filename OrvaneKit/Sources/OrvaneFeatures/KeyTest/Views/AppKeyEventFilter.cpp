#include "OrvaneFeatures/KeyTest/Views/AppKeyEventFilter.hpp"

#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "OrvaneCore/Concurrency/Sleep.hpp"

namespace orvane {
namespace {

bool isModifierOnly(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
      return true;
    default:
      return false;
  }
}

// Runs `work` on the application's thread: at once when called there, else
// queued behind what is already waiting (dropped if the application goes).
void onApplicationThread(const QPointer<QCoreApplication>& application,
                         std::function<void()> work) {
  QCoreApplication* target = application.data();
  if (!target) return;
  if (QThread::currentThread() == target->thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
  }
}

}  // namespace

bool AppKeyEventFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      if (isModifierOnly(static_cast<QKeyEvent*>(event)->key())) break;
      // An accepted override tells the shortcut map that the key is taken,
      // so no shortcut fires; the press that follows is swallowed here too.
      event->accept();
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// Shared by the value and the work it queued; touched only on the
// application's thread.
struct AppKeyEventSuppression::Installation {
  QPointer<QCoreApplication> application;
  QPointer<AppKeyEventFilter> filter;
  bool removed = false;
};

AppKeyEventSuppression::AppKeyEventSuppression() : installation_(std::make_shared<Installation>()) {
  installation_->application = QCoreApplication::instance();
  onApplicationThread(installation_->application, [installation = installation_] {
    QCoreApplication* application = installation->application.data();
    if (!application || installation->removed) return;
    // A child of the application, so that it goes with it at the latest.
    auto* filter = new AppKeyEventFilter(application);
    application->installEventFilter(filter);
    installation->filter = filter;
  });
}

AppKeyEventSuppression::~AppKeyEventSuppression() { release(); }

AppKeyEventSuppression::AppKeyEventSuppression(AppKeyEventSuppression&& other) noexcept
    : installation_(std::exchange(other.installation_, nullptr)) {}

AppKeyEventSuppression& AppKeyEventSuppression::operator=(AppKeyEventSuppression&& other) noexcept {
  if (this != &other) {
    release();
    installation_ = std::exchange(other.installation_, nullptr);
  }
  return *this;
}

void AppKeyEventSuppression::release() {
  auto installation = std::exchange(installation_, nullptr);
  if (!installation) return;
  const QPointer<QCoreApplication> application = installation->application;
  onApplicationThread(application, [installation] {
    installation->removed = true;
    // A destroyed filter leaves the application's list by itself.
    delete installation->filter.data();
  });
}

void suppressAppKeyEventsUntilStopped(const std::stop_token& stop) {
  const AppKeyEventSuppression suppression;
  waitUntilStopped(stop);
}

}  // namespace orvane

#include "moc_AppKeyEventFilter.cpp"
