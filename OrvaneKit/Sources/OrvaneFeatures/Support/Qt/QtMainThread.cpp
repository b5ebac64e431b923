/*
 * Builds a poster that queues work onto the application object's thread through Qt's event loop.
 */
#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

#include "OrvaneFeatures/Support/IssueReporting.hpp"

namespace orvane {

MainThreadPost qtMainThreadPost() {
  QPointer<QCoreApplication> application = QCoreApplication::instance();
  if (application.isNull()) reportIssue("The main-thread poster was made before the application");
  // The QPointer turns null once the application is destroyed, and from then on each post does
  // nothing.
  return [application](std::function<void()> work) {
    if (QCoreApplication* target = application.data()) {
      QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
    }
  };
}

}  // namespace orvane
