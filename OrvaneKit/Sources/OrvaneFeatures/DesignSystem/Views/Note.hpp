#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/NoteTone.hpp"

class QHBoxLayout;

namespace orvane {

class SymbolView;
class ThemeLabel;

// A tinted message box: the tone's symbol (or `systemImage`) beside the
// content in the callout style, on a rounded box of radius 12 with the tone's
// fill and hairline border, padded 14 × 11. A text note wraps over its full
// width and is one accessible element named by its text.
class Note : public QWidget {
  Q_OBJECT

 public:
  using Tone = NoteTone;

  Note(Tone tone, std::string_view text, std::optional<std::string> systemImage = std::nullopt,
       QWidget* parent = nullptr);
  // A note around a content widget of the owner's.
  Note(Tone tone, QWidget* content, std::optional<std::string> systemImage = std::nullopt,
       QWidget* parent = nullptr);

  void setTone(Tone tone);
  void setSystemImage(std::optional<std::string> systemImage);
  // For text notes: replaces the text.
  void setText(std::string_view text);

  Tone tone() const { return tone_; }
  QWidget* content() const { return content_; }
  SymbolView* symbolView() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTone();

  Tone tone_;
  std::optional<std::string> systemImage_;
  SymbolView* symbol_;
  QWidget* content_;
};

}  // namespace orvane
