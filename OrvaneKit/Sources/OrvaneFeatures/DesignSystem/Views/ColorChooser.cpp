/*
 * Builds the LED colour row and keeps it in step with the colour and mode held in color_ and
 * random_. The constructor creates a random-colour Swatch, a VerticalDivider, one Swatch per
 * ColorChooserModel palette entry and, with showsPicker, a ColorWell. layoutRow then places each
 * of them by hand on one row, with the summary label below, using the same arithmetic as sizeHint.
 * setState and every click end in refresh, which derives each button's checked state, its spoken
 * description, the well's sample and the summary text from the stored state. The well opens a
 * non-modal QColorDialog, tracked through a QPointer, and the model turns its pick into an
 * LEDColor.
 */
#include "OrvaneFeatures/DesignSystem/Views/ColorChooser.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QAbstractButton>
#include <QColorDialog>
#include <QConicalGradient>
#include <QEvent>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/AccessibilityText.hpp"
#include "OrvaneFeatures/DesignSystem/ColorChooserModel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ChoiceButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

// The selection ring reaches 3.5 beyond a swatch; its button keeps room for it.
constexpr double kRingReach = 3.5;
// Height of the line between the random swatch and the palette; its width is fixed at 1 point.
constexpr double kDividerHeight = 16;
// Width of the colour well; its height is the swatch diameter, passed in where it is built.
constexpr double kWellWidth = 40;
// Gap between the bottom of the swatch circles and the top of the summary label.
constexpr double kRowSpacingBelow = 8;

// Passes the LEDColor's r, g and b to QColor's integer constructor, which gives an opaque colour.
QColor ledQColor(const LEDColor& color) { return QColor(color.r, color.g, color.b); }

// A round swatch button: the random-colour swatch (a colour wheel) or one
// palette colour.
class Swatch : public ChoiceButton {
 public:
  Swatch(std::optional<LEDColor> color, double diameter, QWidget* parent)
      : ChoiceButton(parent), color_(color), diameter_(diameter) {
    // The button is larger than its circle so that the ring fits: kRingReach on each side plus one
    // point, so a diameter of 20 gives a 28 × 28 button.
    const int side = qCeil(diameter_ + 2 * kRingReach + 1);
    setFixedSize(side, side);
  }

  double diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QPointF centre = QRectF(rect()).center();
    const QRectF circle(centre.x() - diameter_ / 2, centre.y() - diameter_ / 2, diameter_,
                        diameter_);
    painter.setPen(Qt::NoPen);
    if (color_) {
      painter.setBrush(ledQColor(*color_));
      painter.drawEllipse(circle);
      // A hairline inside the edge keeps white visible on white.
      painter.setPen(QPen(qColor(ViewColor(LabelColor::primary, 0.15), this), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
      // Qt's conical gradient runs counter-clockwise; the stops are listed
      // so that the colours run clockwise from three o'clock.
      QConicalGradient wheel(centre, 0);
      const QColor stops[] = {Qt::red,  QColor(0xFF, 0xCC, 0x00), Qt::green, Qt::cyan,
                              Qt::blue, QColor(0xAF, 0x52, 0xDE), Qt::red};
      // Stop i sits at 1 − i/6, so red closes the wheel at both 0 and 1, and the second stop lands
      // one sixth of a turn clockwise from three o'clock.
      for (int index = 0; index < 7; ++index) wheel.setColorAt(1.0 - index / 6.0, stops[index]);
      painter.setBrush(wheel);
      painter.drawEllipse(circle);
    }
    // Radius of the outer ring; with diameter 20 it is 12.5, and a 2-point pen on it reaches 13.5
    // of the button's 14-point half-width.
    const double ring = diameter_ / 2 + kRingReach - 1;
    painter.setBrush(Qt::NoBrush);
    if (isChecked()) {
      // Where the focus ring goes, the selection's ring moves inside the
      // swatch's edge: both show.
      const double selection = showsFocusRing() ? diameter_ / 2 - 1 : ring;
      painter.setPen(QPen(qColor(ViewColor::primary(), this), 2));
      painter.drawEllipse(centre, selection, selection);
    }
    if (showsFocusRing()) {
      painter.setPen(focusRingPen());
      painter.drawEllipse(centre, ring, ring);
    }
  }

 private:
  std::optional<LEDColor> color_;
  double diameter_;
};

// The colour well: a sample of the fixed colour on a bezel of its own. It
// shows the fixed colour in random mode too, which keyboards often keep as
// white: the bezel and the sample's hairline keep a white sample from reading
// as an empty box.
class ColorWell : public KeyboardFocus<QAbstractButton> {
 public:
  ColorWell(double height, QWidget* parent) : KeyboardFocus(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(qCeil(kWellWidth), qCeil(height));
  }

  void setColor(const LEDColor& color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const Appearance look = appearance(this);
    painter.setPen(QPen(qColor(Theme::border, look), 1));
    painter.setBrush(qColor(Theme::neutralFill, look));
    painter.drawRoundedRect(frame, 6, 6);
    // The sample and a hairline inside its edge, as the swatches have.
    const QRectF sample = frame.adjusted(3.5, 3.5, -3.5, -3.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ledQColor(color_));
    painter.drawRoundedRect(sample, 3, 3);
    painter.setPen(QPen(qColor(ViewColor(LabelColor::primary, 0.2), this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(sample.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    // A pressed well also shows the ring, as feedback while the mouse is down.
    if (showsFocusRing() || isDown()) {
      painter.setPen(focusRingPen());
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(frame, 6, 6);
    }
  }

 private:
  LEDColor color_;
};

class VerticalDivider : public QWidget {
 public:
  explicit VerticalDivider(QWidget* parent) : QWidget(parent) {
    setFixedSize(1, static_cast<int>(kDividerHeight));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.5);
    painter.fillRect(rect(), qColor(ViewColor(LabelColor::primary, 0.16), this));
  }
};

}  // namespace

// The order matters: the swatches and the well must exist before refresh sets their states, and
// refresh runs before layoutRow so that the summary text, whose height layoutRow reads, is already
// set.
ColorChooser::ColorChooser(bool showsPicker, std::string_view idPrefix, QWidget* parent)
    : QWidget(parent),
      showsPicker_(showsPicker),
      idPrefix_(idPrefix),
      random_swatch_(
          new Swatch(std::nullopt, ColorChooserModel::swatchDiameter(showsPicker), this)),
      divider_(new VerticalDivider(this)),
      summary_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)) {
  // Fixed vertically: the row's height comes from sizeHint, while its width may grow.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  const double diameter = ColorChooserModel::swatchDiameter(showsPicker_);

  random_swatch_->setObjectName(qText(ColorChooserModel::randomIdentifier(idPrefix_)));
  random_swatch_->setToolTip(qText(ColorChooserModel::randomTitle));
  random_swatch_->setAccessibleName(qText(ColorChooserModel::randomTitle));
  // A click does not change the chooser's own state. It emits, then refresh re-applies color_ and
  // random_, which still hold the old choice unless the owner called setState from the signal.
  connect(random_swatch_, &QAbstractButton::clicked, this, [this] {
    Q_EMIT randomChosen(true);
    refresh();
  });

  // swatches_ is filled in palette order; refresh pairs swatches_[i] with swatches()[i] by index.
  for (const auto& swatchColor : ColorChooserModel::swatches()) {
    auto* swatch = new Swatch(swatchColor, diameter, this);
    const QString name = qText(swatchColor.description());
    swatch->setObjectName(qText(ColorChooserModel::swatchIdentifier(idPrefix_, swatchColor)));
    swatch->setToolTip(name);
    swatch->setAccessibleName(name);
    connect(swatch, &QAbstractButton::clicked, this, [this, swatchColor] {
      Q_EMIT colorChosen(swatchColor);
      refresh();
    });
    swatches_.push_back(swatch);
  }

  if (showsPicker_) {
    auto* well = new ColorWell(diameter, this);
    well->setObjectName(qText(ColorChooserModel::pickerIdentifier(idPrefix_)));
    well->setToolTip(qText(ColorChooserModel::pickerTitle));
    well->setAccessibleName(qText(ColorChooserModel::pickerTitle));
    connect(well, &QAbstractButton::clicked, this, &ColorChooser::openPicker);
    picker_ = well;
  }

  summary_->setObjectName(qText(ColorChooserModel::summaryIdentifier(idPrefix_)));
  refresh();
  layoutRow();
}

void ColorChooser::setState(const LEDColor& color, bool randomColor) {
  // Equal state returns early; this path never emits a signal.
  if (color == color_ && randomColor == random_) return;
  color_ = color;
  random_ = randomColor;
  refresh();
}

// Sets every child's checked state, spoken description, the well's sample and the summary from
// color_ and random_.
void ColorChooser::refresh() {
  random_swatch_->setChecked(random_);
  random_swatch_->setAccessibleDescription(qText(AccessibilityText::selectedValue(random_)));
  const auto& palette = ColorChooserModel::swatches();
  for (std::size_t index = 0; index < swatches_.size(); ++index) {
    // The model decides each palette swatch's selection from the colour and the random flag.
    const bool selected = ColorChooserModel::isSwatchSelected(palette[index], color_, random_);
    swatches_[index]->setChecked(selected);
    swatches_[index]->setAccessibleDescription(qText(AccessibilityText::selectedValue(selected)));
    swatches_[index]->update();
  }
  random_swatch_->update();
  if (picker_) {
    // picker_ is assigned only a ColorWell, in the constructor, and the downcast relies on that;
    // the well shows the fixed colour even in random mode.
    static_cast<ColorWell*>(picker_)->setColor(color_);
    picker_->setAccessibleDescription(qText(color_.description()));
  }
  const QString summary = qText(ColorChooserModel::summary(color_, random_));
  summary_->setText(summary);
  summary_->setAccessibleName(summary);
}

// Returns null once the dialog is closed, because it deletes itself on close and the QPointer then
// clears.
QColorDialog* ColorChooser::openDialog() const {
  return qobject_cast<QColorDialog*>(dialog_.data());
}

void ColorChooser::openPicker() {
  // A second click while the dialog is open brings it forward instead of opening another.
  if (dialog_) {
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  auto* dialog = new QColorDialog(ledQColor(color_), this);
  dialog_ = dialog;
  // Deleting on close clears dialog_, so the next click builds a fresh dialog seeded with the
  // current colour.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(qText(ColorChooserModel::pickerTitle));
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& picked) {
    if (!picked.isValid()) return;
    // Qt's extended-RGB colours may lie outside 0-1 like the wide-gamut
    // picks the conversion clamps.
    const QColor srgb = picked.spec() == QColor::ExtendedRgb ? picked : picked.toRgb();
    // The model may refuse a pick and return no colour; then nothing is emitted.
    if (const auto color = ColorChooserModel::ledColor(srgb.redF(), srgb.greenF(), srgb.blueF())) {
      Q_EMIT colorChosen(*color);
      refresh();
    }
  });
  // Never a nested event loop: the store must not be re-entered from one.
  dialog->open();
}

// Mirrors layoutRow. With diameter 20, spacing 8 and ten swatches: 4 + 20 + 8 + 1 + 8 + 10 × 28 −
// 8 + 4 = 317, or 361 after adding 8 + 40 − 4 for the well.
QSize ColorChooser::sizeHint() const {
  const double diameter = ColorChooserModel::swatchDiameter(showsPicker_);
  const double spacing = ColorChooserModel::spacing(showsPicker_);
  const double step = diameter + spacing;
  const double reach = kRingReach + 0.5;
  // Random swatch, divider, ten swatches and the well, centre to centre.
  double width = reach + diameter + spacing + 1 + spacing +
                 static_cast<double>(swatches_.size()) * step - spacing + reach;
  // The well draws no outer ring, so the trailing reach kept for the last swatch is swapped for
  // one more spacing and the well's width.
  if (picker_) width += spacing + kWellWidth - reach;
  const double rowHeight = diameter + 2 * reach;
  // Equals reach + diameter + kRowSpacingBelow, which is where layoutRow puts the summary's top,
  // plus the summary's height and a bottom margin of reach; with diameter 20 that is 32 plus the
  // label.
  const double height =
      rowHeight + kRowSpacingBelow - 2 * reach + summary_->sizeHint().height() + reach;
  return {qCeil(width), qCeil(height)};
}

void ColorChooser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRow();
}

// x walks the left edges of the visible circles, not of the widgets. place centres each widget on
// a computed x and on the row's middle, so a swatch's extra ring room spreads evenly around its
// circle.
void ColorChooser::layoutRow() {
  const double diameter = ColorChooserModel::swatchDiameter(showsPicker_);
  const double spacing = ColorChooserModel::spacing(showsPicker_);
  const double reach = kRingReach + 0.5;
  const double middle = reach + diameter / 2;
  auto place = [&](QWidget* widget, double centreX) {
    widget->move(qRound(centreX - widget->width() / 2.0), qRound(middle - widget->height() / 2.0));
  };
  double x = reach;  // the left edge of the next element
  place(random_swatch_, x + diameter / 2);
  x += diameter + spacing;
  place(divider_, x + 0.5);
  x += 1 + spacing;
  for (auto* swatch : swatches_) {
    place(swatch, x + diameter / 2);
    x += diameter + spacing;
  }
  // The well is centred on its 40-point width after the last swatch's spacing, and vertically on
  // the row's middle, although it is only the diameter high.
  if (picker_) place(picker_, x + kWellWidth / 2);
  const int summaryTop = qRound(reach + diameter + kRowSpacingBelow);
  // The summary starts at the row's left inset and takes the rest of the width, never less than 0.
  summary_->setGeometry(qRound(reach), summaryTop, qMax(0, width() - qRound(reach)),
                        summary_->sizeHint().height());
}

void ColorChooser::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only the summary needs recolouring here, because the painted children dim themselves through
  // isEnabled in their paint events.
  if (event->type() == QEvent::EnabledChange) {
    summary_->setColor(ViewColor(LabelColor::secondary, isEnabled() ? 1.0 : 0.5));
  }
}

}  // namespace orvane

#include "moc_ColorChooser.cpp"
