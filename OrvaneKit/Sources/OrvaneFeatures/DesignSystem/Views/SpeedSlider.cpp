/*
 * Wraps a five-step slider between two symbols and keeps what it shows tied to the owner's value.
 * setValue stores value_, bumps generation_ and moves the slider with its signals blocked. A user
 * move emits speedChosen; if no setValue came during that emit, the slider goes back to value_.
 * SteppedSlider replaces QSlider's mouse handling and painting: the knob jumps to the nearest step
 * and is drawn by the shared slider painter.
 */
#include "OrvaneFeatures/DesignSystem/Views/SpeedSlider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SliderPainter.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

// Knob diameter. Half of it is kept free at each end so the knob stays inside the widget at 0 and
// 4.
constexpr double kKnob = 18;

// The design's slider (paintSliderTrack, paintSliderKnob) with tick marks at
// the steps. A press anywhere on it jumps to the nearest step.
class SteppedSlider : public KeyboardFocus<QSlider> {
 public:
  explicit SteppedSlider(QWidget* parent) : KeyboardFocus(parent) {
    setOrientation(Qt::Horizontal);
    // Five positions, 0 to 4; SpeedSlider clamps every value into this range.
    setRange(0, 4);
    setSingleStep(1);
    setPageStep(1);
    setTracking(true);
    // A click gives it the focus, as it does every other slider, so that
    // the wheel then turns it (WheelFocusFilter).
    setFocusPolicy(Qt::StrongFocus);
    // Knob height plus 4, matching sizeHint's height.
    setFixedHeight(static_cast<int>(kKnob) + 4);
    setMinimumWidth(80);
  }

  QSize sizeHint() const override { return {200, static_cast<int>(kKnob) + 4}; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Buttons other than the left one keep QSlider's own handling.
    if (event->button() != Qt::LeftButton) return QSlider::mousePressEvent(event);
    // Marking the slider down is what lets mouseMoveEvent and mouseReleaseEvent take over the
    // drag.
    setSliderDown(true);
    moveTo(event->position().x());
    event->accept();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!isSliderDown()) return QSlider::mouseMoveEvent(event);
    moveTo(event->position().x());
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!isSliderDown()) return QSlider::mouseReleaseEvent(event);
    setSliderDown(false);
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    const double middle = height() / 2.0;
    const double knobX = positionOf(sliderPosition());
    // It keeps its look while disabled.
    paintSliderTrack(painter, look,
                     QLineF(positionOf(minimum()), middle, positionOf(maximum()), middle), knobX,
                     true);
    // Tick marks at the steps, under the track's ends and between.
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(ViewColor(LabelColor::primary, 0.22), palette()));
    for (int step = minimum(); step <= maximum(); ++step) {
      // No tick is drawn under the knob.
      if (step == sliderPosition()) continue;
      painter.drawEllipse(QPointF(positionOf(step), middle), 1.5, 1.5);
    }
    const QPen ring = focusRingPen();
    paintSliderKnob(painter, look, QRectF(knobX - kKnob / 2, middle - kKnob / 2, kKnob, kKnob),
                    true, showsFocusRing() ? &ring : nullptr);
  }

 private:
  double positionOf(int value) const {
    // For example, width 200 gives a span of 182 over a range of 4, so value 2 lands at 9 + 182 ×
    // 2 / 4 = 100.
    const double span = width() - kKnob;
    // qMax keeps the division away from zero if minimum and maximum were ever equal.
    const int range = qMax(1, maximum() - minimum());
    return kKnob / 2 + span * (value - minimum()) / range;
  }

  void moveTo(double x) {
    // qMax keeps the span at least 1 when the slider is narrower than the knob.
    const double span = qMax(1.0, width() - kKnob);
    const double share = qBound(0.0, (x - kKnob / 2) / span, 1.0);
    // Nearest step, halves away from zero.
    setSliderPosition(minimum() + static_cast<int>(std::lround(share * (maximum() - minimum()))));
  }
};

}  // namespace

SpeedSlider::SpeedSlider(std::string_view id, QWidget* parent)
    : QWidget(parent), slider_(new SteppedSlider(this)) {
  slider_->setObjectName(qText(id));
  slider_->setAccessibleName(QStringLiteral("速度"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(new SymbolView("tortoise", 17, ViewColor::secondary(), this), 0,
                    Qt::AlignVCenter);
  layout->addWidget(slider_, 1, Qt::AlignVCenter);
  layout->addWidget(new SymbolView("hare", 17, ViewColor::secondary(), this), 0, Qt::AlignVCenter);
  // Only user moves reach userMoved, since setValue blocks the slider's signals.
  connect(slider_, &QSlider::valueChanged, this, &SpeedSlider::userMoved);
  // Starts at 0 through setValue, so value_ and the slider agree from the start.
  setValue(0);
}

void SpeedSlider::setValue(std::int64_t value) {
  ++generation_;
  value_ = value;
  const QSignalBlocker blocker(slider_);
  // Only the knob is clamped to 0–4; the description shows the real value. For example, 7 puts the
  // knob at 4 with the description "7".
  slider_->setValue(static_cast<int>(std::clamp<std::int64_t>(value, 0, 4)));
  slider_->setAccessibleDescription(QString::number(value));
  slider_->update();
}

void SpeedSlider::userMoved(int position) {
  // If the owner calls setValue while speedChosen runs, generation_ changes and the slider keeps
  // the owner's new position.
  const unsigned before = generation_;
  Q_EMIT speedChosen(position);
  if (generation_ == before) {
    // The owner kept its value: show that value again.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(static_cast<int>(std::clamp<std::int64_t>(value_, 0, 4)));
  }
}

}  // namespace orvane

#include "moc_SpeedSlider.cpp"
