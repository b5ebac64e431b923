#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/BadgeTone.hpp"

namespace orvane {

// A capsule label in one of five tones, with an optional symbol before the
// text. Keeps its ideal size: it never wraps or stretches.
class Badge : public QWidget {
  Q_OBJECT

 public:
  using Tone = BadgeTone;

  Badge(std::string_view text, Tone tone, std::optional<std::string> systemImage = std::nullopt,
        QWidget* parent = nullptr);

  void setText(std::string_view text);
  void setTone(Tone tone);
  void setSystemImage(std::optional<std::string> systemImage);

  const QString& text() const { return text_; }
  Tone tone() const { return tone_; }
  const std::optional<std::string>& systemImage() const { return systemImage_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed();

  QString text_;
  Tone tone_;
  std::optional<std::string> systemImage_;
};

}  // namespace orvane
