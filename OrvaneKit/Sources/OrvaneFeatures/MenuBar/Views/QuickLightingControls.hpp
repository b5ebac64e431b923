#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QWidget>

#include "OrvaneCore/Domain/LEDColor.hpp"
#include "OrvaneFeatures/MenuBar/MenuBarPresentation.hpp"

namespace orvane {

class BrightnessPicker;
class ColorChooser;
class EffectGrid;
class SegmentedPicker;
class SpeedSlider;

// The panel's one-click lighting controls: the profile picker, and for a
// model with a backlight the effect grid, brightness and speed, and for an
// RGB backlight the colour (swatches and random, no free picker). Shows the
// presentation it is given and reports every choice through its callbacks;
// switching random colours off reports nothing (a fixed colour leaves
// random mode).
class QuickLightingControls : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(int index)> onProfile;
    std::function<void(std::uint8_t code)> onEffect;
    std::function<void(std::int64_t level)> onBrightness;
    std::function<void(std::int64_t speed)> onSpeed;
    std::function<void(LEDColor color)> onColor;
    std::function<void()> onRandom;
  };

  explicit QuickLightingControls(Callbacks callbacks, QWidget* parent = nullptr);

  void setPresentation(const MenuBarLightingPresentation& presentation);

  SegmentedPicker* profilePicker() const { return profiles_; }

 private:
  QWidget* section(const char* title, QWidget* control);

  Callbacks callbacks_;
  std::optional<MenuBarLightingPresentation> shown_;
  SegmentedPicker* profiles_;
  EffectGrid* effects_;
  BrightnessPicker* brightness_;
  SpeedSlider* speed_;
  ColorChooser* color_;
  QWidget* effectSection_;
  QWidget* brightnessSection_;
  QWidget* speedSection_;
  QWidget* colorSection_;
};

}  // namespace orvane
