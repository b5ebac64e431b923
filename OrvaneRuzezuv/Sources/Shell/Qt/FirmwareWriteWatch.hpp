#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

namespace orvane {

// Follows whether a firmware write runs (the composition root's firmware
// activity, which every official and custom flash of the application goes
// through) and says when that changes. The activity offers no notification
// of its own, so it is read twice a second on the main thread; a read takes
// a lock and nothing else.
class FirmwareWriteWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 500;

  explicit FirmwareWriteWatch(std::function<bool()> isWriting, QObject* parent = nullptr);

  bool isWriting() const { return writing_; }
  // Reads the activity now (the timer does so on its own).
  void check();

 Q_SIGNALS:
  // After every read.
  void checked(bool writing);
  // When a read differs from the one before.
  void writingChanged(bool writing);

 private:
  std::function<bool()> read_;
  QTimer timer_;
  bool writing_ = false;
};

}  // namespace orvane
