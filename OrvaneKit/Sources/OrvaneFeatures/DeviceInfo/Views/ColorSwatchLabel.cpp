/*
 * Draws one LED colour as a small rounded swatch beside its monospaced, selectable text, and keeps
 * a copy of the colour. The Swatch child paints only its fill field, so setColor updates that
 * field, repaints, resets the text and copies the text into the accessible name. The constructor
 * builds the layout first and then runs setColor to fill everything.
 */
#include "OrvaneFeatures/DeviceInfo/Views/ColorSwatchLabel.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

class ColorSwatchLabel::Swatch : public QWidget {
 public:
  explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
  QColor fill;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres inside the 16-point square, so
    // it is not clipped at the edges.
    const QRectF square = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(fill);
    // The separator colour of the palette: a hairline that shows on black
    // and on white swatches alike.
    painter.setPen(QPen(qColor(Theme::border, appearance(this)), 1));
    painter.drawRoundedRect(square, 4, 4);
  }
};

ColorSwatchLabel::ColorSwatchLabel(LEDColor color, QWidget* parent)
    : QWidget(parent),
      color_(color),
      swatch_(new Swatch(this)),
      text_(new ThemeLabel(QString(), TextStyle::caption)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  QFont mono = text_->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  text_->setFont(mono);
  text_->setSelectable(true);
  layout->addWidget(swatch_, 0, Qt::AlignVCenter);
  layout->addWidget(text_, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The colour was already stored above, but this call also fills the swatch, text and accessible
  // name, which nothing else sets at construction.
  setColor(color);
}

void ColorSwatchLabel::setColor(LEDColor color) {
  color_ = color;
  swatch_->fill = QColor(color.r, color.g, color.b);
  swatch_->update();
  text_->setText(color.description());
  setAccessibleName(text_->text());
}

}  // namespace orvane

#include "moc_ColorSwatchLabel.cpp"
