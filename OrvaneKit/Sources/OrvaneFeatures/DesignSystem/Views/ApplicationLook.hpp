#pragma once

#include <QSize>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// How the application looks, set up in one place for the program and for
// every test that draws its windows, so that a screenshot shows what a user
// sees:
// - Qt's own style (Fusion), the same on every desktop: the design draws its
//   own controls and needs the style's parts to take the palette's colours;
// - the application font with its CJK glyphs (installApplicationFont);
// - the theme's palette in `appearance` (themePalette): the window on
//   Theme::background, selections, slider grooves, check marks and list
//   highlights in the brand colour, in the light or the dark appearance;
// - the wheel changing only a focused control's value, scrolling the page
//   over any other (WheelFocusFilter).
// Needs a QApplication. Calling it again switches the appearance; widgets
// repaint on the palette change that follows.
void installApplicationLook(Appearance appearance);

// The sizes the application's windows open at, in points.
namespace WindowSize {

inline constexpr QSize main{1120, 800};
inline constexpr QSize mainMinimum{940, 640};
inline constexpr QSize diagnostics{600, 560};

}  // namespace WindowSize

}  // namespace orvane
