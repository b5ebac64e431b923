#pragma once

#include <QString>

#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

// A text kept to one line and cut with an ellipsis where the width runs out;
// assistive technology reads the whole text. Plain text, like ThemeLabel.
class OneLineLabel : public ThemeLabel {
  Q_OBJECT

 public:
  using ThemeLabel::ThemeLabel;

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace orvane
