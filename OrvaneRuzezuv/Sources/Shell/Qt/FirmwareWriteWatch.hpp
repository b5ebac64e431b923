#pragma once

#include <functional>

#include <QObject>

namespace orvane {

// Follows whether a firmware write runs (read by `isWriting`: the
// composition root's firmware activity, which every official and custom
// flash of the application goes through, and a custom install that still
// waits for its verification and record) and says when that changes.
//
// Nothing polls: whoever changes what `isWriting` reads tells the watch (the
// live firmware clients when a write begins and ends, the store when an
// install moves on), so an idle program is never woken for it.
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
