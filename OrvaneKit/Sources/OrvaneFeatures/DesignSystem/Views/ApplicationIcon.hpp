#pragma once

class QWidget;

namespace orvane {

// The application's own icon (the window icon the program sets) at `size`
// points, or the keycap on a brand tile where the program has none set
// (tests, previews). Decorative: assistive technology skips it.
QWidget* applicationIcon(int size, QWidget* parent = nullptr);

}  // namespace orvane
