#pragma once

#include <QSizeF>

class QPen;
class QWidget;

namespace orvane {

// How every on/off switch of the application looks: a rounded track (the
// brand colour when on, a grey that stands out from cards in both palettes
// when off) with a white knob at the "on" or "off" end, dimmed when the
// widget is disabled, and the keyboard focus ring around the track when
// `focusRing` is given. The track of `size` is centred in the widget, which
// keeps kFocusRingRoom around it for the ring.
void paintSwitch(QWidget& widget, QSizeF size, bool on, const QPen* focusRing);

}  // namespace orvane
