#pragma once

#include <QTimer>
#include <QWidget>

namespace orvane {

// An indeterminate progress indicator: a short arc that turns while the
// widget is shown. The timer runs only while visible, so a hidden indicator
// costs nothing.
class ActivityIndicator : public QWidget {
  Q_OBJECT

 public:
  // `side` is the diameter: 16 is the small control size.
  explicit ActivityIndicator(int side = 16, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int side_;
  int angle_ = 0;
  QTimer timer_;
};

}  // namespace orvane
