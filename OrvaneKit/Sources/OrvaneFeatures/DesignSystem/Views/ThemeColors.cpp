/*
 * Turns the theme's colours into Qt colours. appearance chooses light or dark from a palette's
 * window colour. qColor unpacks 0xRRGGBB values and theme tokens. A view colour resolves either to
 * a token in that appearance or to the palette's window text, faded for the label level and the
 * colour's opacity. brandGradient and themePalette build a vertical gradient and a whole palette
 * from the same tokens.
 */
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

#include <QWidget>

namespace orvane {

Appearance appearance(const QPalette& palette) {
  // The mask drops the alpha byte and leaves 0xRRGGBB.
  return appearanceForWindowColor(palette.color(QPalette::Window).rgb() & 0xFFFFFF);
}

Appearance appearance(const QWidget* widget) {
  // Without a widget, light is assumed.
  return widget ? appearance(widget->palette()) : Appearance::light;
}

QColor qColor(std::uint32_t rgb, double opacity) {
  // Each shift takes one byte: 0x1F1D1C gives red 0x1F, green 0x1D and blue 0x1C.
  QColor color = QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

QColor qColor(const ThemeColor& token, Appearance appearance, double opacity) {
  return qColor(token.resolved(appearance), opacity);
}

namespace {

// The label colours are the text colour made fainter, as the platform the
// design comes from does it, so that they follow any palette.
double labelOpacity(LabelColor label, Appearance appearance) {
  const bool dark = appearance == Appearance::dark;
  switch (label) {
    case LabelColor::primary:
      return 1.0;
    case LabelColor::secondary:
      return dark ? 0.60 : 0.56;
    case LabelColor::tertiary:
      return dark ? 0.32 : 0.30;
  }
  return 1.0;
}

}  // namespace

QColor qColor(const ViewColor& color, const QPalette& palette) {
  const Appearance look = appearance(palette);
  if (const auto* token = std::get_if<ThemeColor>(&color.source)) {
    return qColor(*token, look, color.opacity);
  }
  const auto label = std::get<LabelColor>(color.source);
  QColor text = palette.color(QPalette::WindowText);
  // The factors multiply. With opaque text, a secondary label on the dark look at opacity 0.5 gets
  // 1.0 × 0.60 × 0.5 = 0.30 alpha.
  text.setAlphaF(static_cast<float>(text.alphaF() * labelOpacity(label, look) * color.opacity));
  return text;
}

QColor qColor(const ViewColor& color, const QWidget* widget) {
  // Without a widget, the colour resolves against a default-constructed QPalette.
  return widget ? qColor(color, widget->palette()) : qColor(color, QPalette());
}

QLinearGradient brandGradient(const QRectF& rect) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  const auto& stops = Theme::brandGradient;
  for (std::size_t index = 0; index < stops.size(); ++index) {
    // Stops are spread evenly from 0 to 1: three colours sit at 0, 0.5 and 1.
    gradient.setColorAt(static_cast<double>(index) / static_cast<double>(stops.size() - 1),
                        qColor(stops[index]));
  }
  return gradient;
}

QPalette themePalette(Appearance look) {
  const bool dark = look == Appearance::dark;
  const QColor window = qColor(Theme::background, look);
  const QColor surface = qColor(Theme::surface, look);
  const QColor text = dark ? qColor(0xF2EFED) : qColor(0x1F1D1C);
  const QColor border = qColor(Theme::border, look);

  QPalette palette;
  // The three groups get the same colours, except that disabled text is faded to 0.38 alpha and
  // the disabled highlight uses the neutral fill.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    QColor groupText = text;
    if (disabled) groupText.setAlphaF(0.38f);
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, groupText);
    palette.setColor(group, QPalette::Base, surface);
    palette.setColor(group, QPalette::AlternateBase, qColor(Theme::subtleFill, look));
    palette.setColor(group, QPalette::Text, groupText);
    palette.setColor(group, QPalette::Button, surface);
    palette.setColor(group, QPalette::ButtonText, groupText);
    palette.setColor(group, QPalette::BrightText, qColor(0xFFFFFF));
    palette.setColor(group, QPalette::Light, dark ? qColor(0x45413E) : qColor(0xFFFFFF));
    palette.setColor(group, QPalette::Midlight, dark ? qColor(0x3A3634) : qColor(0xF1EEEC));
    palette.setColor(group, QPalette::Mid, border);
    palette.setColor(group, QPalette::Dark, dark ? qColor(0x121110) : qColor(0xBDB7B3));
    palette.setColor(group, QPalette::Shadow, qColor(0x000000, dark ? 0.6 : 0.25));
    palette.setColor(group, QPalette::Highlight,
                     disabled ? qColor(Theme::neutralFill, look) : qColor(Theme::brand, look));
    palette.setColor(group, QPalette::HighlightedText, qColor(0xFFFFFF));
    palette.setColor(group, QPalette::Link, qColor(Theme::accent, look));
    palette.setColor(group, QPalette::LinkVisited, qColor(Theme::accent, look));
    palette.setColor(group, QPalette::ToolTipBase, surface);
    // Tooltip text uses the unfaded text colour in every group, the disabled one included.
    palette.setColor(group, QPalette::ToolTipText, text);
    QColor placeholder = text;
    // Placeholder text is the text colour at 0.4 alpha in each group.
    placeholder.setAlphaF(0.4f);
    palette.setColor(group, QPalette::PlaceholderText, placeholder);
  }
  return palette;
}

}  // namespace orvane
