#pragma once

#include <optional>
#include <string>

#include <QWidget>

namespace orvane {

// A circle in the theme's success colour, filling the widget, with a white
// symbol inset in it when given: the connection dot of the status header
// and the charging bolt of the battery ring. Decorative.
class SuccessBadge : public QWidget {
  Q_OBJECT

 public:
  SuccessBadge(std::optional<std::string> symbol, double inset, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<std::string> symbol_;
  double inset_;
};

}  // namespace orvane
