#pragma once

#include <functional>

#include <QObject>

namespace orvane {

// Follows whether a firmware write runs (read by `isWriting`: the
// composition root's write gate, which admits every official and custom
// write of the application from its confirmation until it has ended, its
// firmware activity, which every flash goes through, and a custom install
// that still waits for its verification and record) and says when that
// changes.
//
// Nothing polls: whoever changes what `isWriting` reads tells the watch (the
// gate when a write is admitted and when it ends, the firmware activity when
// a flash begins and ends, the store when an install moves on), so an idle
// program is never woken for it.
class FirmwareWriteWatch : public QObject {
  Q_OBJECT

 public:
  explicit FirmwareWriteWatch(std::function<bool()> isWriting, QObject* parent = nullptr);

  bool isWriting() const { return writing_; }
  // Reads now. Main thread.
  void check();
  // Any thread: reads on the main thread soon. Not after the watch is gone.
  void changed();

 Q_SIGNALS:
  // After every read.
  void checked(bool writing);
  // When a read differs from the one before.
  void writingChanged(bool writing);

 private:
  std::function<bool()> read_;
  bool writing_ = false;
};

}  // namespace orvane
