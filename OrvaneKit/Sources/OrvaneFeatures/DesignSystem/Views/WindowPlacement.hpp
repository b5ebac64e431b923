#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvane {

// Where the content of a window that opens at `size` goes on a screen whose
// free area (without the desktop's panels) is `available`, with a frame of
// `frame` around it: the size shrunk until the whole frame fits in the free
// area, never below `minimum`, and the frame centred there. A window that
// does not fit even at its minimum keeps its frame's top and left edges,
// the title bar, on the screen.
QRect openingGeometry(QSize size, QSize minimum, QMargins frame, QRect available);

// Where the content of a shown window goes when the height it asks for
// changes to `wanted`, from `content`, with a frame of `frame` around it, on
// a screen whose free area is `available`. The frame's top and left edges
// stay where they are, so that what the user just clicked near the top
// (a tab bar) stays under the pointer: the window takes `wanted`, but no
// more than the free area leaves below that top; content that cannot be
// held to less than `minimum` moves the window up by what is missing, never
// above the free area.
QRect refittedGeometry(QRect content, int wanted, int minimum, QMargins frame, QRect available);

// Gives the top-level `window`, before it is first shown, its opening size
// `size` on the screen it opens on, as openingGeometry fits it. The window
// manager's frame is known only once the window is on the screen: then the
// window is fitted again, so that the frame too lies within the free area
// and is centred in it. Later showings keep where the user left it.
void placeOnOpening(QWidget& window, QSize size);

}  // namespace orvane
