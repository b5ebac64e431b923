#pragma once

#include <QWidget>

namespace orvane {

// The application's mark as a tile, 36 across: the white keycap on the brand
// gradient for a keyboard, or the outlined keycap in the secondary colour on
// Theme::neutralFill while there is none (the tray's status header, the
// main window's device card).
class KeycapTile : public QWidget {
  Q_OBJECT

 public:
  explicit KeycapTile(QWidget* parent = nullptr);

  void setEmpty(bool empty);
  bool isEmpty() const { return empty_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool empty_ = false;
};

}  // namespace orvane
