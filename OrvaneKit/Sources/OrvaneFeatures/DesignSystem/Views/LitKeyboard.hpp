#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include <QImage>
#include <QWidget>

#include "OrvaneCore/Layouts/KeyboardLayout.hpp"
#include "OrvaneFeatures/DesignSystem/LitKeyboardModel.hpp"

namespace orvane {

// A still picture of a key layout lit as `lighting` says: a dark plate, dark
// keycaps with a soft glow under them (its strength following the
// brightness), legends in the light colour, a round knob for the volume-knob
// keys. Fills whatever size it is given, keeping the layout's proportions
// and centred. One accessible element, "键盘灯光预览".
class LitKeyboard : public QWidget {
  Q_OBJECT

 public:
  using Lighting = LitKeyboardModel::Lighting;
  static const std::set<std::uint8_t>& multicolorEffects() {
    return LitKeyboardModel::multicolorEffects();
  }

  LitKeyboard(KeyboardLayout layout, Lighting lighting, QWidget* parent = nullptr);

  void setKeyboardLayout(const KeyboardLayout& layout);
  void setLighting(const Lighting& lighting);
  const KeyboardLayout& keyboardLayout() const { return layout_; }
  const Lighting& lighting() const { return lighting_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage glow(const LitKeyboardModel::Fit& fit, double devicePixelRatio);

  KeyboardLayout layout_;
  Lighting lighting_;
  // The blurred glow of the last paint, kept while size and lighting stay.
  QImage glowCache_;
  QSize glowCacheSize_;
  double glowCacheRatio_ = 0;
};

}  // namespace orvane
