#pragma once

#include <optional>

#include <QWidget>

class QPainter;
class QVBoxLayout;

namespace orvane {

// The card look: content inset by `padding` on a rounded Theme::surface
// shape with a hairline Theme::border and a faint shadow. It takes the full
// width it is offered, its content at the leading edge; content added to
// contentLayout() stacks vertically.
class CardBackground : public QWidget {
  Q_OBJECT

 public:
  explicit CardBackground(double radius = 14, std::optional<double> padding = std::nullopt,
                          QWidget* parent = nullptr);

  QVBoxLayout* contentLayout() const { return content_; }
  // Adds one widget to the content, stretched to the card's width.
  void addContent(QWidget* widget);

  double radius() const { return radius_; }
  std::optional<double> padding() const { return padding_; }
  void setPadding(std::optional<double> padding);

  // Draws the card's shape, border and shadow into `rect` (the shadow falls
  // 1 point below it), for widgets that paint a card of their own.
  static void paintCard(QPainter& painter, const QRectF& rect, double radius, const QWidget* widget,
                        double shadowOpacity = 0.04);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyPadding();

  double radius_;
  std::optional<double> padding_;
  QVBoxLayout* content_;
};

}  // namespace orvane
