/*
 * Draws the flash card from FirmwareFeature::State. On every call, render refreshes the subtitle,
 * the button title and whether the button is enabled. It rebuilds the phase area only when the
 * pair of phase and canFlash differs from the one it last drew. rebuildPhase empties that area and
 * adds the widgets for the current phase case. It joins their texts with "，" into one accessible
 * name, so assistive technology reads the whole area at once. The button only calls the onFlash
 * callback it was given.
 */
#include "OrvaneFeatures/Firmware/Views/FirmwareFlashCard.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Firmware/FirmwarePresentation.hpp"

namespace orvane {

namespace {

namespace FP = FirmwarePresentation;
using FlashPhase = FirmwareFeature::Phase;

// Word wrap lets long phase texts wrap inside the card. The label has no parent until it is added
// to a layout, which then takes it over.
ThemeLabel* label(const std::string& text, TextStyle style,
                  ViewColor color = ViewColor::primary()) {
  auto* item = new ThemeLabel(QString(), style, color);
  item->setText(text);
  item->setWordWrap(true);
  return item;
}

// A spinner beside a body text, with a stretch keeping both at the leading edge; used for the two
// waiting phases.
QWidget* busyLine(const std::string& text) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new ActivityIndicator(16));
  layout->addWidget(label(text, TextStyle::body));
  layout->addStretch(1);
  return box;
}

}  // namespace

FirmwareFlashCard::FirmwareFlashCard(std::function<void()> onFlash, QWidget* parent)
    : Card("刷写", std::nullopt, parent),
      onFlash_(std::move(onFlash)),
      phase_(new QWidget),
      phaseLayout_(new QVBoxLayout(phase_)),
      flash_(new ThemeButton("开始升级", ThemeButton::Style::prominent)) {
  bodyLayout()->setSpacing(14);
  phase_->setObjectName(QStringLiteral("firmware.phase"));
  phaseLayout_->setContentsMargins(0, 0, 0, 0);
  // phaseLayout_ is installed on phase_, so rebuildPhase can clear and refill this one widget
  // without touching the warning note and the button row added after it.
  addBody(phase_);
  addBody(new Note(Note::Tone::warning,
                   "请保持键盘为有线模式并直连 USB；升级约 30 秒，期间不要拔线或让电脑睡眠。"
                   "完成后键盘会自动重启，本应用会读回 CRC 确认。"));
  flash_->setSymbol("bolt.fill");
  flash_->setControlSize(ThemeButton::Size::large);
  flash_->setObjectName(QStringLiteral("firmware.flash"));
  connect(flash_, &QPushButton::clicked, this, [this] {
    // An empty std::function makes the button do nothing rather than call an empty target.
    if (onFlash_) onFlash_();
  });
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addStretch(1);
  rowLayout->addWidget(flash_);
  addBody(row);
}

void FirmwareFlashCard::render(const FirmwareFeature::State& state) {
  setSubtitle(FP::flashSubtitle(state));
  flash_->setTitle(FP::flashButtonTitle(state));
  flash_->setEnabled(state.canFlash());
  // Because the whole Phase is compared, each progress report with a new sent count or percent
  // rebuilds the phase area. A repeat render with an equal phase keeps the existing widgets.
  // canFlash is part of the key because idleText depends on it.
  std::pair<FlashPhase, bool> now{state.phase, state.canFlash()};
  if (shown_ == now) return;
  shown_ = std::move(now);
  rebuildPhase(state);
}

void FirmwareFlashCard::rebuildPhase(const FirmwareFeature::State& state) {
  clearLayout(*phaseLayout_);
  // The spacing is reset on every rebuild because the Finished case narrows it to 4.
  phaseLayout_->setSpacing(8);
  QString spoken;
  auto add = [&](QWidget* widget, const std::string& text) {
    phaseLayout_->addWidget(widget);
    // Widgets passed with empty text, such as the progress bar, add nothing to the spoken name.
    if (!text.empty())
      spoken += (spoken.isEmpty() ? QString() : QStringLiteral("，")) + qText(text);
  };
  const FlashPhase& phase = state.phase;
  if (phase.is<FlashPhase::Idle>()) {
    const std::string text = FP::idleText(state);
    add(label(text, TextStyle::callout, ViewColor::secondary()), text);
  } else if (const auto* flashing = phase.as<FlashPhase::Flashing>()) {
    const std::string headline = FP::flashingHeadline(*flashing);
    auto* number = new ThemeLabel(QString(), TextStyle::title);
    number->setFont(systemFont(34, QFont::Bold));
    number->setText(headline);
    add(number, headline);
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    // The percent is clamped to the bar's 0–100 range, so 104 draws a full bar, while the headline
    // and caption still print the raw value.
    bar->setValue(std::clamp(flashing->percent, 0, 100));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    QPalette tint = bar->palette();
    tint.setColor(QPalette::Highlight, qColor(Theme::brand, appearance(this)));
    bar->setPalette(tint);
    bar->setObjectName(QStringLiteral("firmware.progress"));
    add(bar, "");
    const std::string caption = FP::flashingCaption(*flashing);
    add(label(caption, TextStyle::caption, ViewColor::secondary()), caption);
  } else if (phase.is<FlashPhase::VerifyingImage>()) {
    add(busyLine("传输完成，设备正在校验新固件…"), "传输完成，设备正在校验新固件…");
  } else if (phase.is<FlashPhase::WaitingForReboot>()) {
    add(busyLine("等待键盘重启并重新连接…"), "等待键盘重启并重新连接…");
  } else if (const auto* finished = phase.as<FlashPhase::Finished>()) {
    phaseLayout_->setSpacing(4);
    const FP::FinishedLines lines = FP::finishedLines(*finished);
    auto* headline =
        new SymbolLabel(lines.headline, lines.symbol, TextStyle::headline,
                        lines.isSuccess ? ViewColor(Theme::success) : ViewColor(Theme::warning));
    add(headline, lines.headline);
    add(label(lines.detail, TextStyle::caption, ViewColor::secondary()), lines.detail);
    if (lines.advice)
      add(label(*lines.advice, TextStyle::caption, ViewColor::secondary()), *lines.advice);
  } else if (const auto* failed = phase.as<FlashPhase::Failed>()) {
    auto* failure = new SymbolLabel(failed->message, "xmark.octagon.fill", TextStyle::body,
                                    ViewColor(Theme::danger));
    // Failure messages can be long, so the text inside the symbol label wraps.
    failure->textLabel()->setWordWrap(true);
    add(failure, failed->message);
  }
  phase_->setAccessibleName(spoken);
}

}  // namespace orvane

#include "moc_FirmwareFlashCard.cpp"
