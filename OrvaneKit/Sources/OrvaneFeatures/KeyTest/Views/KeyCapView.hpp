#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include "OrvaneCore/Layouts/KeyCap.hpp"
#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"

namespace orvane {

// One key of the key tester's keyboard in one of four states: a rounded cap
// (corner radius 4 × scale) in the state's fill with a 1-point border inside
// its edge (dashed for a key that sends nothing), its label centred over it.
// A change of state fades the colours over 0.08 s. One accessible element,
// named by the key's name and state word, identified as "key.<id>", with
// the label and usage as its tooltip.
class KeyCapView : public QWidget {
  Q_OBJECT

 public:
  using KeyState = KeyboardCanvasModel::KeyState;

  KeyCapView(KeyCap key, KeyState state, double scale, QWidget* parent = nullptr);

  // A new state; faded when `animated`, else shown at once.
  void setKeyState(KeyState state, bool animated);
  // Points on screen per layout point, and the key's exact rectangle in its
  // parent (the widget covers the whole pixels around it).
  void place(double scale, const QRectF& frame);

  const KeyCap& key() const { return key_; }
  KeyState keyState() const { return state_; }
  // Still fading from the previous state's colours to the current ones.
  bool isFading() const { return fade_.state() == QAbstractAnimation::Running; }
  double scale() const { return scale_; }
  const QRectF& frame() const { return frame_; }
  // The label's font before it shrinks to fit.
  QFont labelFont() const;
  // The size the label is drawn at now: the font's, or less (down to half)
  // when the text does not fit the cap.
  double fittedLabelSize() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Colors {
    QColor fill;
    QColor border;
    QColor text;
  };
  Colors colorsOf(KeyState state) const;
  void applyAccessibility();

  KeyCap key_;
  KeyState state_;
  KeyState previous_;
  double scale_;
  QRectF frame_;
  QVariantAnimation fade_;
};

}  // namespace orvane
