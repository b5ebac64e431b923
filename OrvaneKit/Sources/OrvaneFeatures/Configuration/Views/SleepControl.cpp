#include "OrvaneFeatures/Configuration/Views/SleepControl.hpp"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QLineF>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SliderPainter.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SwitchButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

// The style's slider, whose geometry and handling it keeps (the knob where
// the style puts it, a click beside it moves a page), drawn as the design's
// sliders are, with the focus ring around its knob while the keyboard
// brought the focus there, and room for the ring all round.
class RingedSlider final : public KeyboardFocus<QSlider> {
 public:
  explicit RingedSlider(QWidget* parent) : KeyboardFocus(parent) {
    setOrientation(Qt::Horizontal);
    setContentsMargins(kFocusRingRoom, kFocusRingRoom, kFocusRingRoom, kFocusRingRoom);
  }

  // (QSlider's minimum size follows from its size hint.)
  QSize sizeHint() const override { return withFocusRingRoom(QSlider::sizeHint()); }

 protected:
  void initStyleOption(QStyleOptionSlider* option) const override {
    QSlider::initStyleOption(option);
    option->rect = contentsRect();
  }

  void paintEvent(QPaintEvent*) override {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRectF handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const double diameter = std::min(handle.width(), handle.height());
    const QRectF knob(handle.center() - QPointF(diameter, diameter) / 2,
                      QSizeF(diameter, diameter));
    // The knob's centre runs between the content's ends, less half a knob.
    const QRectF content(contentsRect());
    const QLineF travel(content.left() + diameter / 2, knob.center().y(),
                        content.right() - diameter / 2, knob.center().y());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    paintSliderTrack(painter, look, travel, knob.center().x(), isEnabled());
    const QPen ring = focusRingPen();
    paintSliderKnob(painter, look, knob, isEnabled(), showsFocusRing() ? &ring : nullptr);
  }
};

}  // namespace

SleepControl::SleepControl(std::string_view id, std::string_view title, Range range,
                           std::int64_t step, std::int64_t defaultValue,
                           std::function<std::string(std::int64_t)> label, QWidget* parent)
    : QWidget(parent),
      step_(std::max<std::int64_t>(step, 1)),
      defaultValue_(defaultValue),
      label_(std::move(label)),
      never_(new SwitchButton(this)),
      neverTitle_(
          new ThemeLabel(QStringLiteral("不休眠"), TextStyle::callout, ViewColor::primary(), this)),
      slider_(new RingedSlider(this)),
      text_(new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary(), this)) {
  const QString stem = qText(id);
  never_->setObjectName(stem + QStringLiteral(".never"));
  slider_->setObjectName(stem + QStringLiteral(".slider"));
  text_->setObjectName(stem + QStringLiteral(".value"));
  slider_->setAccessibleName(qText(title));
  never_->setAccessibleName(qText(title) + QStringLiteral("不休眠"));

  slider_->setRange(static_cast<int>(range.lower), static_cast<int>(range.upper));
  // The keys move by whole steps, so that a key press is never rounded back
  // to where it started.
  slider_->setSingleStep(static_cast<int>(step_));
  slider_->setPageStep(static_cast<int>(step_ * 3));
  slider_->setTracking(true);
  slider_->setMaximumWidth(260);
  slider_->setMinimumWidth(120);
  text_->setFixedWidth(80);
  text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The switch's title stands before it, as a labelled switch is drawn.
  auto* never = new QHBoxLayout;
  never->setSpacing(6);
  never->addWidget(neverTitle_, 0, Qt::AlignVCenter);
  never->addWidget(never_, 0, Qt::AlignVCenter);
  layout->addLayout(never);
  layout->addWidget(slider_, 1, Qt::AlignVCenter);
  layout->addWidget(text_, 0, Qt::AlignVCenter);
  layout->addStretch(0);

  connect(never_, &SwitchButton::switched, this,
          [this](bool isOn) { report(isOn ? 0 : defaultValue_); });
  connect(slider_, &QSlider::valueChanged, this,
          [this](int position) { report(rounded(position)); });
  refresh();
}

std::int64_t SleepControl::rounded(std::int64_t position) const {
  const double steps = static_cast<double>(position) / static_cast<double>(step_);
  return static_cast<std::int64_t>(std::llround(steps)) * step_;
}

void SleepControl::setValue(std::int64_t value) {
  ++generation_;
  value_ = value;
  refresh();
}

void SleepControl::report(std::int64_t value) {
  const unsigned before = generation_;
  Q_EMIT changed(value);
  // The owner kept its value: show that value again.
  if (generation_ == before) refresh();
}

void SleepControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A disabled row's switch title fades with its switch.
  if (event->type() == QEvent::EnabledChange) {
    neverTitle_->setColor(isEnabled() ? ViewColor::primary() : ViewColor::tertiary());
  }
}

void SleepControl::refresh() {
  const QSignalBlocker blockNever(never_);
  const QSignalBlocker blockSlider(slider_);
  never_->setOn(value_ == 0);
  slider_->setEnabled(value_ != 0);
  slider_->setValue(static_cast<int>(value_ == 0 ? defaultValue_ : value_));
  text_->setText(label_(value_));
  slider_->setAccessibleDescription(text_->text());
}

}  // namespace orvane

#include "moc_SleepControl.cpp"
