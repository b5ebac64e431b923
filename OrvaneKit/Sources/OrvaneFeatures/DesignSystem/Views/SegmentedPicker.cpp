/*
 * Keeps one Segment button per item in segments_, places them as equal slices of the width, and
 * paints the track and separators behind them. The selection lives only in selected_.
 * applySelection copies it to each segment's checked state and accessible description. A click
 * emits segmentChosen and then reapplies selected_, so only setSelectedIndex moves the raised
 * segment. setItems rebuilds the buttons but leaves selected_ as it was.
 */
#include "OrvaneFeatures/DesignSystem/Views/SegmentedPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/AccessibilityText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ChoiceButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

// Fixed height of the picker in both size hints.
constexpr int kPickerHeight = 24;
// Gap between a segment's edge and its pill.
constexpr double kSegmentInset = 2;
// Track radius; the pill and focus ring use 1.5 less so they sit parallel inside it.
constexpr double kPickerRadius = 6;
// Padding on each side of the widest text in sizeHint.
constexpr int kSegmentPadding = 14;

QFont segmentFont() { return orvane::font(TextStyle::callout); }

class Segment : public ChoiceButton {
 public:
  using ChoiceButton::ChoiceButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area =
        QRectF(rect()).adjusted(kSegmentInset, kSegmentInset, -kSegmentInset, -kSegmentInset);
    const Appearance look = appearance(this);
    // The chosen segment gets a shadow first: the pill's shape moved down half a point and widened
    // by half a point on each side. Then comes the pill, light or darker grey by appearance.
    if (isChecked()) {
      // The raised segment: a soft shadow under a light pill.
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, look == Appearance::dark ? 70 : 26));
      painter.drawRoundedRect(area.translated(0, 0.5).adjusted(-0.5, 0, 0.5, 0.5),
                              kPickerRadius - 1, kPickerRadius - 1);
      painter.setBrush(look == Appearance::dark ? qColor(0x5A5653) : qColor(0xFFFFFF));
      painter.drawRoundedRect(area, kPickerRadius - 1.5, kPickerRadius - 1.5);
    } else if (isDown()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 0, 0, 16));
      painter.drawRoundedRect(area, kPickerRadius - 1.5, kPickerRadius - 1.5);
    }
    if (showsFocusRing()) {
      painter.setPen(focusRingPen(1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(area, kPickerRadius - 1.5, kPickerRadius - 1.5);
    }
    QFont textFont = segmentFont();
    if (isChecked()) textFont.setWeight(QFont::Medium);
    painter.setFont(textFont);
    painter.setPen(qColor(ViewColor::primary(), this));
    const QFontMetricsF metrics(textFont);
    // The text is elided 4 points short of the area's width, so it keeps a small margin inside the
    // pill.
    painter.drawText(area, Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, area.width() - 4));
  }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QStringList& items, QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setItems(items);
}

void SegmentedPicker::setItems(const QStringList& items) {
  // deleteLater removes the old buttons only when control returns to the event loop. So a setItems
  // reached from a segment's own click handler does not delete that button while its signal is
  // still running.
  for (auto* segment : segments_) segment->deleteLater();
  segments_.clear();
  for (int index = 0; index < items.size(); ++index) {
    auto* segment = new Segment(this);
    segment->setText(items[index]);
    segment->setAccessibleName(items[index]);
    // index is captured by value, so each segment reports its own position.
    connect(segment, &QAbstractButton::clicked, this, [this, index] {
      Q_EMIT segmentChosen(index);
      // The shown segment follows the owner's state, not the click.
      applySelection();
    });
    // Children added after the picker is shown stay hidden unless shown explicitly.
    segment->setVisible(true);
    segments_.push_back(segment);
  }
  applySelection();
  layoutSegments();
  updateGeometry();
}

void SegmentedPicker::setSelectedIndex(int index) {
  // Setting the same index does nothing.
  if (index == selected_) return;
  selected_ = index;
  applySelection();
  update();
}

QAbstractButton* SegmentedPicker::segment(int index) const {
  // Any index out of range, -1 included, gives nullptr.
  return index >= 0 && index < count() ? segments_[static_cast<std::size_t>(index)] : nullptr;
}

void SegmentedPicker::applySelection() {
  for (int index = 0; index < count(); ++index) {
    auto* segment = segments_[static_cast<std::size_t>(index)];
    const bool chosen = index == selected_;
    segment->setChecked(chosen);
    segment->setAccessibleDescription(qText(AccessibilityText::selectedValue(chosen)));
  }
  const auto* chosen = segment(selected_);
  // With nothing chosen, the picker's description is empty.
  setAccessibleDescription(chosen ? chosen->text() : QString());
  update();
}

QSize SegmentedPicker::sizeHint() const {
  const QFontMetricsF metrics(segmentFont());
  double widest = 0;
  for (const auto* segment : segments_)
    widest = qMax(widest, metrics.horizontalAdvance(segment->text()));
  // For example, a widest text of 30.4 plus 2 × 14 gives 58.4, rounded to 58; three items give 174
  // × 24. qMax keeps an empty picker one segment wide.
  return {qRound(widest + kSegmentPadding * 2) * qMax(1, count()), kPickerHeight};
}

QSize SegmentedPicker::minimumSizeHint() const {
  const QFontMetricsF metrics(segmentFont());
  double widest = 0;
  for (const auto* segment : segments_)
    widest = qMax(widest, metrics.horizontalAdvance(segment->text()));
  // The same as sizeHint but with 5 points of padding per side, so segments can shrink before
  // their texts are cut.
  return {qRound(widest + 10) * qMax(1, count()), kPickerHeight};
}

void SegmentedPicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutSegments();
}

void SegmentedPicker::layoutSegments() {
  if (segments_.empty()) return;
  // The edges are rounded from one shared step, so segments meet without gaps. For example, width
  // 100 and 3 items give 0–33, 33–67 and 67–100.
  const double step = static_cast<double>(width()) / static_cast<double>(count());
  for (int index = 0; index < count(); ++index) {
    const int left = qRound(step * index);
    const int right = qRound(step * (index + 1));
    segments_[static_cast<std::size_t>(index)]->setGeometry(left, 0, right - left, height());
  }
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(Theme::neutralFill, this));
  painter.drawRoundedRect(track, kPickerRadius, kPickerRadius);
  // Separators between two segments that are both unchosen.
  painter.setBrush(qColor(ViewColor(LabelColor::primary, 0.14), this));
  for (int index = 1; index < count(); ++index) {
    // A separator sits at segment index's left edge. It is skipped when either neighbour is
    // chosen; with index 1 chosen out of three, none is drawn.
    if (index == selected_ || index - 1 == selected_) continue;
    const double x = segments_[static_cast<std::size_t>(index)]->geometry().left();
    // Each bar is 1 wide and runs from 28% to 72% of the height.
    painter.drawRect(QRectF(x - 0.5, track.height() * 0.28, 1, track.height() * 0.44));
  }
}

}  // namespace orvane

#include "moc_SegmentedPicker.cpp"
