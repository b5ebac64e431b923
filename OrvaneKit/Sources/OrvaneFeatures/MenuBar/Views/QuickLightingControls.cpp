/*
 * Builds the panel's quick lighting column: a profile picker and four titled sections, each wired
 * so that a control's signal calls the matching callback. section() puts a caption above a control
 * and moves the control into the wrapper it returns. The lighting wrappers are kept so that
 * setPresentation can hide a whole section, heading included. setPresentation stores the
 * presentation in shown_, and the profile handler later reads it to map a segment to a profile. A
 * callback that is left empty is skipped.
 */
#include "OrvaneFeatures/MenuBar/Views/QuickLightingControls.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColorChooser.hpp"
#include "OrvaneFeatures/DesignSystem/Views/EffectGrid.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SegmentedPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SpeedSlider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

QuickLightingControls::QuickLightingControls(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      profiles_(new SegmentedPicker({}, this)),
      effects_(new EffectGrid(4, true, "menubar.effect", this)),
      brightness_(new BrightnessPicker("menubar.brightness", this)),
      speed_(new SpeedSlider("menubar.speed", this)),
      color_(new ColorChooser(false, "menubar.color", this)) {
  profiles_->setObjectName(QStringLiteral("menubar.profile"));
  profiles_->setAccessibleName(QStringLiteral("配置档"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The profile section's wrapper is not kept because setPresentation never hides it.
  layout->addWidget(section("配置档", profiles_));
  effectSection_ = section("灯效", effects_);
  brightnessSection_ = section("亮度", brightness_);
  speedSection_ = section("速度", speed_);
  colorSection_ = section("颜色", color_);
  for (auto* part : {effectSection_, brightnessSection_, speedSection_, colorSection_}) {
    layout->addWidget(part);
  }

  // Before any presentation has been shown, or for an index past the chips last shown, a segment
  // choice reports nothing.
  connect(profiles_, &SegmentedPicker::segmentChosen, this, [this](int index) {
    // Segments stand in the order of the chips, whose ids are their indices.
    if (shown_ && index >= 0 && index < static_cast<int>(shown_->profiles.size()) &&
        callbacks_.onProfile) {
      callbacks_.onProfile(shown_->profiles[static_cast<std::size_t>(index)].id);
    }
  });
  connect(effects_, &EffectGrid::effectSelected, this, [this](std::uint8_t code) {
    if (callbacks_.onEffect) callbacks_.onEffect(code);
  });
  connect(brightness_, &BrightnessPicker::brightnessChosen, this, [this](int level) {
    if (callbacks_.onBrightness) callbacks_.onBrightness(level);
  });
  connect(speed_, &SpeedSlider::speedChosen, this, [this](int level) {
    if (callbacks_.onSpeed) callbacks_.onSpeed(level);
  });
  connect(color_, &ColorChooser::colorChosen, this, [this](LEDColor color) {
    if (callbacks_.onColor) callbacks_.onColor(color);
  });
  connect(color_, &ColorChooser::randomChosen, this, [this](bool on) {
    if (on && callbacks_.onRandom) callbacks_.onRandom();
  });
}

QWidget* QuickLightingControls::section(const char* title, QWidget* control) {
  auto* part = new QWidget(this);
  auto* layout = new QVBoxLayout(part);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* heading =
      new ThemeLabel(QString::fromUtf8(title), TextStyle::caption, ViewColor::secondary(), part);
  heading->setTextStyle(TextStyle::caption, QFont::DemiBold);
  layout->addWidget(heading);
  // The control was created with the panel as its parent. Moving it under the section means that
  // hiding the section hides the control as well.
  control->setParent(part);
  layout->addWidget(control);
  return part;
}

void QuickLightingControls::setPresentation(const MenuBarLightingPresentation& presentation) {
  // An equal presentation changes nothing: no labels are rebuilt and no values are set again.
  if (shown_ == presentation) return;
  // This is false on the first call, when shown_ is empty. Segment labels are rebuilt only then or
  // when the number of chips changes; with the same count the existing labels stay.
  const bool sameProfiles = shown_ && shown_->profiles.size() == presentation.profiles.size();
  shown_ = presentation;

  if (!sameProfiles) {
    QStringList items;
    for (const auto& chip : presentation.profiles) items << "配置 " + qText(chip.title);
    profiles_->setItems(items);
  }
  // The first active chip is selected, and if none is active the first segment is. For example,
  // chips [off, on, on] select index 1. With no chips at all the selection becomes -1.
  int chosen = 0;
  for (std::size_t index = 0; index < presentation.profiles.size(); ++index) {
    if (presentation.profiles[index].isActive) {
      chosen = static_cast<int>(index);
      break;
    }
  }
  profiles_->setSelectedIndex(presentation.profiles.empty() ? -1 : chosen);
  profiles_->setEnabled(presentation.isProfileEnabled);

  // Colour needs both flags. With showsLighting true and showsColor false, only the colour section
  // is hidden.
  effectSection_->setVisible(presentation.showsLighting);
  brightnessSection_->setVisible(presentation.showsLighting);
  speedSection_->setVisible(presentation.showsLighting);
  colorSection_->setVisible(presentation.showsLighting && presentation.showsColor);
  effects_->setOptions(presentation.effects);
  brightness_->setValue(presentation.brightness);
  speed_->setValue(presentation.speed);
  color_->setState(presentation.color, presentation.randomColor);
  // isEnabled covers the four lighting controls only; the profile picker follows isProfileEnabled
  // instead.
  for (QWidget* control : std::initializer_list<QWidget*>{effects_, brightness_, speed_, color_}) {
    control->setEnabled(presentation.isEnabled);
  }
}

}  // namespace orvane

#include "moc_QuickLightingControls.cpp"
