/*
 * Builds the lighting section from two cards and keeps two directions apart. Each child control's
 * own signal becomes one edited signal carrying an Edit. setPresentation pushes the store's state
 * back into the controls while their signals are blocked. The helper leading() wraps a control so
 * that it sits, capped in width, at the start of its grid cell. The only thing kept between calls
 * is the last presentation shown, which lets an unchanged one be skipped.
 */
#include "OrvaneFeatures/Configuration/Views/LightingEditor.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/Configuration/Views/FieldLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/BrightnessPicker.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColorChooser.hpp"
#include "OrvaneFeatures/DesignSystem/Views/EffectGrid.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SpeedSlider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {
namespace {

using Edit = ConfigurationFeature::Edit;

// A control at the leading edge of its grid cell, no wider than `maxWidth`.
QWidget* leading(QWidget* control, int maxWidth) {
  // The control gets the stretch up to maxWidth, and anything wider goes to the trailing stretch,
  // so the control stays at the leading edge.
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  control->setMaximumWidth(maxWidth);
  layout->addWidget(control, 1);
  layout->addStretch(0);
  return box;
}

}  // namespace

LightingEditor::LightingEditor(QWidget* parent)
    : QWidget(parent),
      effectCard_(new Card("灯效", std::string("「自定义」使用键盘内保存的逐键颜色"))),
      effectDirty_(new SymbolLabel("灯效已修改，尚未写入键盘", "circle.fill", TextStyle::caption,
                                   ViewColor(Theme::warning))),
      effects_(new EffectGrid(6, false, "config.effect")),
      customHint_(new SymbolLabel("「自定义」使用键盘里保存的逐键颜色，本工具暂不编辑逐键颜色。",
                                  "info.circle", TextStyle::caption, ViewColor::secondary())),
      parameters_(new CardBackground(14, 16)),
      brightnessLabel_(new FieldLabel("亮度")),
      brightness_(new BrightnessPicker("config.brightness")),
      speedLabel_(new FieldLabel("速度")),
      speed_(new SpeedSlider("config.speed")),
      speedValue_(new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary())),
      colorLabel_(new FieldLabel("颜色")),
      color_(new ColorChooser(true, "config.color")) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);

  effectDirty_->setObjectName(QStringLiteral("config.effect.dirty"));
  effectDirty_->setSmallSymbol(true);
  customHint_->setObjectName(QStringLiteral("config.effect.customHint"));
  customHint_->textLabel()->setWordWrap(true);
  auto* effectBody = new QVBoxLayout();
  effectBody->setContentsMargins(0, 0, 0, 0);
  effectBody->setSpacing(10);
  effectBody->addWidget(effectDirty_);
  effectBody->addWidget(effects_);
  effectBody->addWidget(customHint_);
  effectCard_->bodyLayout()->addLayout(effectBody);
  layout->addWidget(effectCard_);

  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(14);
  grid->setColumnStretch(1, 1);
  speedValue_->setObjectName(QStringLiteral("config.speed.value"));
  speedValue_->setMinimumWidth(44);
  auto* speedRow = leading(speed_, 320);
  speedRow->layout()->addWidget(speedValue_);
  // The speed row adds its value text after the slider and then a second stretch, so the text
  // stays beside the slider however wide the column is. The cast holds because leading() always
  // builds a QHBoxLayout.
  static_cast<QHBoxLayout*>(speedRow->layout())->addStretch(1);
  grid->addWidget(brightnessLabel_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(leading(brightness_, 360), 0, 1);
  grid->addWidget(speedLabel_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(speedRow, 1, 1);
  grid->addWidget(colorLabel_, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(color_, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
  parameters_->contentLayout()->addLayout(grid);
  layout->addWidget(parameters_);

  // Each control signal maps to exactly one Edit, except a picked colour, which sends two.
  connect(effects_, &EffectGrid::effectSelected, this,
          [this](std::uint8_t code) { Q_EMIT edited(Edit::effect(code)); });
  connect(brightness_, &BrightnessPicker::brightnessChosen, this,
          [this](int level) { Q_EMIT edited(Edit::brightness(level)); });
  connect(speed_, &SpeedSlider::speedChosen, this,
          [this](int level) { Q_EMIT edited(Edit::speed(level)); });
  connect(color_, &ColorChooser::colorChosen, this, [this](LEDColor color) {
    Q_EMIT edited(Edit::color(color));
    // Sent after the colour, so a listener that applies edits in order ends with the new colour
    // and random colour off.
    Q_EMIT edited(Edit::randomColor(false));
  });
  connect(color_, &ColorChooser::randomChosen, this,
          [this](bool isOn) { Q_EMIT edited(Edit::randomColor(isOn)); });
}

void LightingEditor::setPresentation(const LightingPresentation& presentation) {
  // An equal presentation changes nothing, so repeated renders cost no widget updates.
  if (shown_ == presentation) return;
  shown_ = presentation;
  // Without these blockers, setting the values below would make the controls emit their choice
  // signals and send the shown state back as new edits. The blockers lift when the function
  // returns.
  const QSignalBlocker blockEffects(effects_);
  const QSignalBlocker blockBrightness(brightness_);
  const QSignalBlocker blockSpeed(speed_);
  const QSignalBlocker blockColor(color_);
  const auto& dirty = presentation.dirty;

  // The effect's changed line follows its own flag, while the other rows read the dirty field set.
  effectDirty_->setVisible(presentation.isEffectDirty);
  effects_->setOptions(presentation.effects);
  effects_->setEnabled(presentation.isEnabled);
  customHint_->setVisible(presentation.isCustomEffect);

  brightnessLabel_->setDirty(dirty.contains(ProfileField::brightness));
  brightness_->setValue(presentation.brightness);
  brightness_->setEnabled(presentation.isEnabled);
  speedLabel_->setDirty(dirty.contains(ProfileField::speed));
  speed_->setValue(presentation.speed);
  speed_->setEnabled(presentation.isEnabled);
  // The speed text is set only here, so it follows the presented speed rather than the slider
  // directly.
  speedValue_->setText(AutomationText::speedText(presentation.speed));

  // Hidden rows are still given their state, so the chooser is up to date if a later presentation
  // shows it.
  colorLabel_->setVisible(presentation.showsColor);
  color_->setVisible(presentation.showsColor);
  // One dot covers both the colour field and the random-colour field.
  colorLabel_->setDirty(dirty.contains(ProfileField::color) ||
                        dirty.contains(ProfileField::randomColor));
  color_->setState(presentation.color, presentation.randomColor);
  color_->setEnabled(presentation.isEnabled);
}

}  // namespace orvane

#include "moc_LightingEditor.cpp"
