#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "OrvaneCore/Domain/LEDColor.hpp"

class QAbstractButton;
class QColorDialog;

namespace orvane {

class ThemeLabel;

// The LED colour control: a random-colour swatch, a divider, the ten palette
// swatches and, with `showsPicker`, a colour well that opens a colour dialog
// without opacity; below them the summary "随机颜色" / "固定颜色 #RRGGBB".
// Shows the colour and mode it is given; reports a swatch or a picked colour
// as colorChosen(colour) and the random swatch as randomChosen(true).
// Setting state never emits. Identifiers: "<idPrefix>.random",
// "<idPrefix>.swatch.RRGGBB", "<idPrefix>.picker", "<idPrefix>.summary".
// Disabled, it is drawn at half opacity and ignores clicks.
class ColorChooser : public QWidget {
  Q_OBJECT

 public:
  ColorChooser(bool showsPicker, std::string_view idPrefix, QWidget* parent = nullptr);

  void setState(const LEDColor& color, bool randomColor);
  const LEDColor& color() const { return color_; }
  bool randomColor() const { return random_; }

  // The dialog the colour well opened, while it is open.
  QColorDialog* openDialog() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void colorChosen(orvane::LEDColor color);
  void randomChosen(bool on);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutRow();
  void openPicker();
  void refresh();

  bool showsPicker_;
  std::string idPrefix_;
  LEDColor color_;
  bool random_ = false;
  QAbstractButton* random_swatch_;
  QWidget* divider_;
  std::vector<QAbstractButton*> swatches_;
  QAbstractButton* picker_ = nullptr;
  ThemeLabel* summary_;
  QPointer<QWidget> dialog_;  // the open colour dialog
};

}  // namespace orvane
