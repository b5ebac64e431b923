#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"

class QHBoxLayout;

namespace orvane {

class ThemeLabel;

// A titled card: a header (title, optional subtitle aligned to the trailing
// edge, optional accessory) over the content, 12 apart, on a card of radius
// 14 with padding 16. Content goes into bodyLayout().
class Card : public CardBackground {
  Q_OBJECT

 public:
  explicit Card(std::string_view title, std::optional<std::string> subtitle = std::nullopt,
                QWidget* parent = nullptr);

  void setTitle(std::string_view title);
  void setSubtitle(std::optional<std::string> subtitle);
  // Replaces the accessory at the header's trailing end (nullptr removes it).
  void setAccessory(QWidget* accessory);

  QVBoxLayout* bodyLayout() const { return body_; }
  void addBody(QWidget* widget);

  ThemeLabel* titleLabel() const { return title_; }
  ThemeLabel* subtitleLabel() const { return subtitle_; }

 private:
  ThemeLabel* title_;
  ThemeLabel* subtitle_;
  QHBoxLayout* header_;
  QWidget* accessory_ = nullptr;
  QVBoxLayout* body_;
};

}  // namespace orvane
