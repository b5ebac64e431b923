#pragma once

#include <string>
#include <string_view>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

namespace orvane {

// A symbol in `tint` on a rounded square of `background`, `size` on each
// side (corner radius 0.28 × size, symbol about 0.46 × size). Decorative.
class IconTile : public QWidget {
  Q_OBJECT

 public:
  IconTile(std::string_view systemImage, ViewColor tint, ViewColor background, double size,
           QWidget* parent = nullptr);

  void setSystemImage(std::string_view systemImage);
  void setColors(ViewColor tint, ViewColor background);
  const std::string& systemImage() const { return systemImage_; }
  double tileSize() const { return size_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string systemImage_;
  ViewColor tint_;
  ViewColor background_;
  double size_;
};

}  // namespace orvane
