#include "OrvaneFeatures/DesignSystem/Views/SliderPainter.hpp"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRectF>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

namespace {

constexpr double kTrack = 4;
constexpr double kKnobEdgeWidth = 1.5;

// A white knob alone all but vanishes on a white card, and the toolkit's
// grey one on a dark card. The edge reads at 3:1 or more against the cards
// (Theme::surface) and the page background in both appearances, also where
// antialiasing blends it with its neighbours at one pixel per point; the
// dark appearance's pale disc does so by itself.
constexpr ThemeColor kKnobFill{0xFFFFFF, 0xD9D5D2};
constexpr ThemeColor kKnobEdge{0x736D69, 0x7B7571};

}  // namespace

void paintSliderTrack(QPainter& painter, Appearance look, const QLineF& travel, double knobX,
                      bool active) {
  painter.save();
  painter.setPen(Qt::NoPen);
  const double top = travel.y1() - kTrack / 2;
  const auto stretch = [&](double from, double to) {
    return QRectF(from - kTrack / 2, top, to - from + kTrack, kTrack);
  };
  painter.setBrush(qColor(Theme::neutralFill, look));
  painter.drawRoundedRect(stretch(travel.x1(), travel.x2()), kTrack / 2, kTrack / 2);
  if (active) {
    painter.setBrush(qColor(Theme::accent, look));
    painter.drawRoundedRect(stretch(travel.x1(), knobX), kTrack / 2, kTrack / 2);
  }
  painter.restore();
}

void paintSliderKnob(QPainter& painter, Appearance look, const QRectF& knob, bool active,
                     const QPen* focusRing) {
  painter.save();
  if (active) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, look == Appearance::dark ? 90 : 40));
    painter.drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(qColor(kKnobFill, look));
    painter.setPen(QPen(qColor(kKnobEdge, look), kKnobEdgeWidth));
    const double inset = kKnobEdgeWidth / 2;
    painter.drawEllipse(knob.adjusted(inset, inset, -inset, -inset));
  } else {
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(Theme::muted, look));
    painter.drawEllipse(knob);
  }
  if (focusRing) {
    // The band's middle, past the gap.
    const double reach = kFocusRingGap + focusRing->widthF() / 2;
    painter.setPen(*focusRing);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(knob.adjusted(-reach, -reach, reach, reach));
  }
  painter.restore();
}

}  // namespace orvane
