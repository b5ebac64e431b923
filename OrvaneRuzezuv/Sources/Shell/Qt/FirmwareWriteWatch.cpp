#include "Shell/Qt/FirmwareWriteWatch.hpp"

#include <utility>

namespace orvane {

FirmwareWriteWatch::FirmwareWriteWatch(std::function<bool()> isWriting, QObject* parent)
    : QObject(parent), read_(std::move(isWriting)) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &FirmwareWriteWatch::check);
  timer_.start();
}

void FirmwareWriteWatch::check() {
  const bool writing = read_();
  Q_EMIT checked(writing);
  if (writing == writing_) return;
  writing_ = writing;
  Q_EMIT writingChanged(writing);
}

}  // namespace orvane
