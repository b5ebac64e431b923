#pragma once

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

class QLineF;
class QPainter;
class QPen;
class QRectF;

namespace orvane {

// How every slider of the application looks, whoever lays it out: a thin
// rounded track filled in the accent up to the knob, and a round knob that
// stands out from the card or panel under it in both appearances. Drawn
// with `painter`, antialiased.

// The track under a horizontal slider, centred on `travel`, the line the
// knob's centre runs along from the lowest value to the highest, its round
// ends under the knob at either end. While `active`, the stretch up to
// `knobX` is filled in the accent; otherwise none is, as a control that
// takes no input shows no accent.
void paintSliderTrack(QPainter& painter, Appearance look, const QLineF& travel, double knobX,
                      bool active);

// The knob, a circle in `knob`: a pale disc edged in a grey that reads on
// the cards and the page background, over a soft shadow; while not
// `active`, a flat disc in the muted grey, still to be made out. With the
// keyboard focus ring around it, past the ring's gap, when `focusRing` is
// given; the widget keeps kFocusRingRoom around the knob for it.
void paintSliderKnob(QPainter& painter, Appearance look, const QRectF& knob, bool active,
                     const QPen* focusRing);

}  // namespace orvane
