/*
 * Reads the write state through the given function, signals every read and each change, and lets
 * any thread ask for a read on the watch's thread.
 */
#include "Shell/Qt/FirmwareWriteWatch.hpp"

#include <utility>

#include <QMetaObject>

namespace orvane {

FirmwareWriteWatch::FirmwareWriteWatch(std::function<bool()> isWriting, QObject* parent)
    : QObject(parent), read_(std::move(isWriting)) {}

void FirmwareWriteWatch::check() {
  const bool writing = read_();
  Q_EMIT checked(writing);
  if (writing == writing_) return;
  writing_ = writing;
  Q_EMIT writingChanged(writing);
}

void FirmwareWriteWatch::changed() {
  // Queued, so read_ runs on the watch's thread in a later event-loop pass, never on the caller's.
  QMetaObject::invokeMethod(this, &FirmwareWriteWatch::check, Qt::QueuedConnection);
}

}  // namespace orvane

#include "moc_FirmwareWriteWatch.cpp"
