#pragma once

#include <string_view>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

// A value in large type directly followed by a smaller, fainter suffix on
// the same baseline: "57" + " %", "配置 1" + " / 3". Its accessible name is
// the two texts joined.
class ValueLabel : public QWidget {
  Q_OBJECT

 public:
  explicit ValueLabel(std::string_view value = {}, std::string_view suffix = {},
                      QWidget* parent = nullptr);

  void setText(std::string_view value, std::string_view suffix = {});
  // The value's style (title 2, bold, primary by default).
  void setValueStyle(TextStyle style, QFont::Weight weight, ViewColor color = ViewColor::primary());
  // The suffix's style (callout, regular, secondary by default).
  void setSuffixStyle(TextStyle style, QFont::Weight weight,
                      ViewColor color = ViewColor::secondary());

  const QString& value() const { return value_; }
  const QString& suffix() const { return suffix_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed();

  QString value_;
  QString suffix_;
  QFont valueFont_;
  QFont suffixFont_;
  ViewColor valueColor_ = ViewColor::primary();
  ViewColor suffixColor_ = ViewColor::secondary();
};

}  // namespace orvane
