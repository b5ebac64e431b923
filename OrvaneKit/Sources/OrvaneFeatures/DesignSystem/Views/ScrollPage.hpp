#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace orvane {

// The frame of a screen: a vertically scrolling page on Theme::background
// holding one column of sections, leading-aligned, 16 apart, inset 28 left and
// right and 20 top and bottom, at most `maxWidth` wide (insets included) and
// centred in the width the window offers.
//
// The page itself is no stop of Tab (the focus would show nowhere on it):
// Tab goes from control to control in the order the column shows them, and
// scrolls each into view.
class ScrollPage : public QScrollArea {
  Q_OBJECT

 public:
  explicit ScrollPage(int maxWidth = 880, QWidget* parent = nullptr);

  // Adds a section below the others, stretched to the column's width.
  void addSection(QWidget* section);
  QVBoxLayout* column() const { return column_; }
  QWidget* columnWidget() const { return columnWidget_; }

  void setInsets(int horizontal, int vertical);
  void setSpacing(int spacing);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* columnWidget_;
  QVBoxLayout* column_;
};

}  // namespace orvane
