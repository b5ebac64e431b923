#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

class QGridLayout;

namespace orvane {

class BrightnessPicker;
class Card;
class CardBackground;
class ColorChooser;
class EffectGrid;
class FieldLabel;
class SpeedSlider;
class SymbolLabel;
class ThemeLabel;

// The lighting of the shown profile: the effect card (the effect grid, a
// line when the effect is changed and not yet written, a hint for the
// custom effect) and the parameter card (brightness, speed and, for colour
// models, the colour chooser). Shows its presentation and reports every
// change as one edit; a picked colour arrives as the colour and then the end
// of random colour.
class LightingEditor : public QWidget {
  Q_OBJECT

 public:
  explicit LightingEditor(QWidget* parent = nullptr);

  void setPresentation(const LightingPresentation& presentation);

 signals:
  void edited(orvane::ConfigurationFeature::Edit edit);

 private:
  std::optional<LightingPresentation> shown_;
  Card* effectCard_;
  SymbolLabel* effectDirty_;
  EffectGrid* effects_;
  SymbolLabel* customHint_;
  CardBackground* parameters_;
  FieldLabel* brightnessLabel_;
  BrightnessPicker* brightness_;
  FieldLabel* speedLabel_;
  SpeedSlider* speed_;
  ThemeLabel* speedValue_;
  FieldLabel* colorLabel_;
  ColorChooser* color_;
};

}  // namespace orvane
