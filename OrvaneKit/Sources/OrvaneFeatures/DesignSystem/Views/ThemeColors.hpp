#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

class QWidget;

namespace orvane {

// Dark when the palette's window colour has an HSL lightness below 128.
Appearance appearance(const QPalette& palette);
Appearance appearance(const QWidget* widget);

QColor qColor(std::uint32_t rgb, double opacity = 1.0);
QColor qColor(const ThemeColor& token, Appearance appearance, double opacity = 1.0);
// A token in the widget's appearance, or a label colour from its palette.
QColor qColor(const ViewColor& color, const QPalette& palette);
QColor qColor(const ViewColor& color, const QWidget* widget);

// The brand gradient from the top edge of `rect` to its bottom edge.
QLinearGradient brandGradient(const QRectF& rect);

// A palette built from the theme: the window on Theme::background, controls on
// Theme::surface, selection in the brand colour. installApplicationLook gives
// it to the application, so that it looks the same on any desktop.
QPalette themePalette(Appearance appearance);

}  // namespace orvane
