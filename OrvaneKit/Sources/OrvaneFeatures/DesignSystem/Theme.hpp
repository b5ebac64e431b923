#pragma once

#include <array>
#include <cstdint>
#include <variant>

namespace orvane {

// Which of a token's two values applies. The widgets take it from their
// palette (see appearanceForWindowColor); presentations never need it.
enum class Appearance { light, dark };

// The appearance a window background colour (0xRRGGBB) stands for: dark when
// its HSL lightness, (max + min) / 2 of the three bytes, is below 128.
Appearance appearanceForWindowColor(std::uint32_t rgb);

// One colour token: an sRGB value (0xRRGGBB, opaque) for each appearance.
struct ThemeColor {
  std::uint32_t light = 0;
  std::uint32_t dark = 0;

  // A colour that is the same in both appearances.
  static constexpr ThemeColor fixed(std::uint32_t rgb) { return {rgb, rgb}; }

  constexpr std::uint32_t resolved(Appearance appearance) const {
    return appearance == Appearance::light ? light : dark;
  }

  friend constexpr bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

// The application's colour vocabulary: one table, used by every screen.
// Names that other parts of the design use for the same colours map onto it:
//   cardBackground -> surface        cardBorder -> border
//   windowBackground -> background   sunken, zebra fill -> subtleFill
//   fill, "subtleFill" #ECE9E7 -> neutralFill
//   accentBackground -> accentSoft   warningBackground -> warningSoft
//   signal red, accent text -> accent    error colour -> danger
//   accent gradient -> brandGradient
namespace Theme {

inline constexpr ThemeColor background{0xFBFAF9, 0x1B1A19};
inline constexpr ThemeColor surface{0xFFFFFF, 0x262423};
inline constexpr ThemeColor subtleFill{0xF5F3F2, 0x1F1D1C};
inline constexpr ThemeColor neutralFill{0xECE9E7, 0x34312F};
inline constexpr ThemeColor border{0xE3DFDC, 0x3A3634};
inline constexpr ThemeColor muted{0xA09A96, 0x7B7571};
inline constexpr ThemeColor brand{0xD3123F, 0xD3123F};
inline constexpr ThemeColor accent{0xD3123F, 0xFF5A76};
inline constexpr ThemeColor accentSoft{0xFFF0F2, 0x3A0F1B};
inline constexpr ThemeColor success{0x16A34A, 0x4ADE80};
inline constexpr ThemeColor successSoft{0xE9F8EE, 0x14301F};
inline constexpr ThemeColor warning{0xC2410C, 0xFBBF24};
inline constexpr ThemeColor warningSoft{0xFFF5E6, 0x352812};
inline constexpr ThemeColor warningBorder{0xFCD9A8, 0x6B4A12};
inline constexpr ThemeColor danger{0xDC2626, 0xF87171};
inline constexpr ThemeColor info{0x2563EB, 0x60A5FA};
inline constexpr ThemeColor infoSoft{0xEEF4FF, 0x172540};

// Top to bottom, evenly spaced stops; the same in both appearances.
inline constexpr std::array<std::uint32_t, 3> brandGradient{0xFF4F6D, 0xD3123F, 0x8A0D2E};

}  // namespace Theme

// The platform's label colours, which follow the palette's text colour:
// primary is the text colour itself, secondary and tertiary fainter forms.
enum class LabelColor { primary, secondary, tertiary };

// What a view colours a text, symbol or fill with: a theme token at an
// opacity, or one of the label colours.
struct ViewColor {
  std::variant<ThemeColor, LabelColor> source = LabelColor::primary;
  double opacity = 1.0;

  constexpr ViewColor() = default;
  constexpr ViewColor(ThemeColor token, double alpha = 1.0) : source(token), opacity(alpha) {}
  constexpr ViewColor(LabelColor label, double alpha = 1.0) : source(label), opacity(alpha) {}

  static constexpr ViewColor primary() { return LabelColor::primary; }
  static constexpr ViewColor secondary() { return LabelColor::secondary; }
  static constexpr ViewColor tertiary() { return LabelColor::tertiary; }
  static constexpr ViewColor white() { return ThemeColor::fixed(0xFFFFFF); }
  static constexpr ViewColor clear() { return ViewColor(ThemeColor::fixed(0), 0.0); }

  friend constexpr bool operator==(const ViewColor&, const ViewColor&) = default;
};

}  // namespace orvane
