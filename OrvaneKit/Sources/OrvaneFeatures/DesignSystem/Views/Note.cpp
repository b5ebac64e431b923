/*
 * Builds a rounded, tinted box with a symbol column beside a content widget, and paints the box
 * behind them. The text constructor wraps its text in a wrapping callout label and hands it to the
 * widget constructor. applyTone is where tone_ and systemImage_ become the symbol's name and
 * colour. paintEvent reads the fill and border from noteStyle(tone_) on each paint, so a tone
 * change only needs a repaint.
 */
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

ThemeLabel* noteText(std::string_view text) {
  auto* label = new ThemeLabel(QString(), TextStyle::callout, ViewColor::primary());
  label->setText(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

Note::Note(Tone tone, std::string_view text, std::optional<std::string> systemImage,
           QWidget* parent)
    : Note(tone, noteText(text), std::move(systemImage), parent) {}

Note::Note(Tone tone, QWidget* content, std::optional<std::string> systemImage, QWidget* parent)
    : QWidget(parent),
      tone_(tone),
      systemImage_(std::move(systemImage)),
      symbol_(new SymbolView("", pixelSize(TextStyle::callout) + 2, ViewColor::primary(), this)),
      content_(content) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 11, 14, 11);
  layout->setSpacing(10);
  // The symbol sits on the first line of the content, centred on its text.
  const int lineHeight = QFontMetrics(orvane::font(TextStyle::callout)).height();
  symbol_->setContentsMargins(0, 0, 0, 0);
  auto* symbolBox = new QWidget(this);
  auto* symbolLayout = new QVBoxLayout(symbolBox);
  symbolLayout->setContentsMargins(0, qMax(0, (lineHeight - symbol_->height()) / 2), 0, 0);
  symbolLayout->addWidget(symbol_);
  symbolLayout->addStretch();
  layout->addWidget(symbolBox, 0, Qt::AlignTop);
  // Reparented so the note owns the content even when it was created without a parent.
  content_->setParent(this);
  layout->addWidget(content_, 1);
  // Only a QLabel names the note; other content leaves the accessible name to the owner.
  if (const auto* label = qobject_cast<const QLabel*>(content_)) setAccessibleName(label->text());
  applyTone();
}

void Note::setTone(Tone tone) {
  // An unchanged tone returns without touching the symbol or repainting.
  if (tone == tone_) return;
  tone_ = tone;
  applyTone();
}

void Note::setSystemImage(std::optional<std::string> systemImage) {
  // No equality check: the symbol is reapplied on every call.
  systemImage_ = std::move(systemImage);
  applyTone();
}

void Note::setText(std::string_view text) {
  // For content that is not a QLabel this does nothing.
  if (auto* label = qobject_cast<QLabel*>(content_)) {
    label->setText(qText(text));
    setAccessibleName(label->text());
  }
}

void Note::applyTone() {
  const auto toneStyle = noteStyle(tone_);
  // A given systemImage_ wins over the tone's default symbol; only the colour always follows the
  // tone.
  symbol_->setSymbol(systemImage_.value_or(toneStyle.defaultSymbol));
  symbol_->setColor(toneStyle.symbol);
  update();
}

void Note::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto toneStyle = noteStyle(tone_);
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(toneStyle.fill, this));
  painter.drawRoundedRect(box, 12, 12);
  const QColor border = qColor(toneStyle.border, this);
  // A fully transparent border skips the stroke.
  if (border.alpha() > 0) {
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by a quarter point, so the half-point hairline lies wholly inside the widget. The
    // radius shrinks by the same 0.25, keeping the corners parallel to the fill's.
    painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
  }
}

}  // namespace orvane

#include "moc_Note.cpp"
