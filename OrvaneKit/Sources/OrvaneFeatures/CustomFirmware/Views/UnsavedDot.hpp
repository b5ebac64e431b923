#pragma once

#include <QWidget>

namespace orvane {

// The mark of an unsaved edit: a filled orange circle 6 points across,
// named "未保存" for assistive technologies.
class UnsavedDot : public QWidget {
  Q_OBJECT

 public:
  explicit UnsavedDot(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {6, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane
