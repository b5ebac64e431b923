#pragma once

#include <QWidget>

namespace orvane {

// A hairline in the border colour between two parts of a screen: 1 point
// high across the width it is given, or, vertical, 1 point wide down the
// height it is given. An inset leaves the first points of a horizontal line
// blank (a list's rows indent it from their leading edge). It takes no
// clicks: they reach what lies under it.
class Divider : public QWidget {
  Q_OBJECT

 public:
  // Horizontal.
  explicit Divider(QWidget* parent = nullptr);
  explicit Divider(Qt::Orientation orientation, QWidget* parent = nullptr);

  void setInset(double inset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double inset_ = 0;
};

}  // namespace orvane
