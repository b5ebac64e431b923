#pragma once

#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QStringList>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

class QPainter;

namespace orvane {

// The symbols that presentations name by text ("keyboard", "lightbulb.led",
// "battery.75percent" ...), drawn from the application's own bundled SVG
// drawings in one colour. A name without a drawing gets a neutral fallback
// (a dashed square with a question mark), never an empty space.
//
// The drawings are single-colour: black marks ink, white marks a knockout
// (a check cut out of a filled circle), so one drawing serves every tint.
namespace SymbolIcon {

// Whether the application bundles a drawing for `name`.
bool has(std::string_view name);
// Every bundled symbol name, sorted.
QStringList names();

// The symbol fitted into a square of `size` device-independent pixels.
QPixmap pixmap(std::string_view name, double size, const QColor& color,
               double devicePixelRatio = 1.0);
// Draws the symbol centred in `rect` (fitted into the largest square inside it).
void paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);
// An icon for buttons and menus, sharp at any size; its disabled form is faded.
QIcon icon(std::string_view name, const QColor& color);
// The same in a colour of the design (a theme token or a label colour),
// resolved against the application's palette each time the icon is drawn:
// it follows every switch between light and dark, also one made while the
// menu or button that holds it stays open, without being set again.
QIcon icon(std::string_view name, const ViewColor& color);

}  // namespace SymbolIcon

}  // namespace orvane
