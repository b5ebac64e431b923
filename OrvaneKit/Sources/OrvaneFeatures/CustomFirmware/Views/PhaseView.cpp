/*
 * Shows where an install or restore stands. Each Phase alternative maps to one of four panels:
 * waiting, flashing, finished or failed. setPhase stores the phase only when it differs, and apply
 * then visits the variant, fills that panel's texts and calls showOnly. showOnly makes exactly
 * that panel visible and hides the whole view for Idle. Every branch also sets the view's
 * accessible name from the texts it shows. ProgressBar is a file-local painted bar used only for
 * the flashing panel.
 */
#include "OrvaneFeatures/CustomFirmware/Views/PhaseView.hpp"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneCore/Support/Overloaded.hpp"
#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColumnLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

using LabPhase = CustomFirmwareFeature::Phase;

// A thin determinate bar: `percent` of 100 in the brand colour on the
// neutral track.
class ProgressBar final : public QWidget {
 public:
  ProgressBar() {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setPercent(int percent) {
    // Out-of-range values are pinned: 150 draws as 100 and -5 draws as 0.
    percent_ = std::clamp(percent, 0, 100);
    update();
  }
  int percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const double radius = track.height() / 2;
    painter.setBrush(qColor(Theme::neutralFill, appearance(this)));
    painter.drawRoundedRect(track, radius, radius);
    // At 0 only the track is drawn.
    if (percent_ == 0) return;
    QRectF done = track;
    // The filled part is at least as wide as the bar is high, so a small percent still shows a
    // round cap. For example, 1% of 300 wide is 3, which is raised to 6.
    done.setWidth(std::max(track.height(), track.width() * percent_ / 100.0));
    painter.setBrush(qColor(Theme::brand, appearance(this)));
    painter.drawRoundedRect(done, radius, radius);
  }

 private:
  int percent_ = 0;
};

}  // namespace

PhaseView::PhaseView(QWidget* parent)
    : QWidget(parent),
      waiting_(new QWidget(this)),
      waitingText_(new ThemeLabel(QString(), TextStyle::body)),
      flashing_(new QWidget(this)),
      bar_(new ProgressBar),
      transfer_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      finished_(new QWidget(this)),
      finishedTitle_(
          new SymbolLabel("", "checkmark.seal.fill", TextStyle::body, ViewColor::primary())),
      finishedDetail_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      recordingFailure_(new SymbolLabel("", "exclamationmark.triangle", TextStyle::caption,
                                        ViewColor(Theme::warning))),
      failed_(new SymbolLabel("", "xmark.octagon.fill", TextStyle::body, ViewColor(Theme::danger),
                              this)) {
  // The view is found by this name in every phase.
  setObjectName(QStringLiteral("custom.phase"));
  auto* waitingRow = new QHBoxLayout(waiting_);
  waitingRow->setContentsMargins(0, 0, 0, 0);
  waitingRow->setSpacing(8);
  waitingRow->addWidget(new ActivityIndicator(16), 0, Qt::AlignVCenter);
  waitingRow->addWidget(waitingText_, 1, Qt::AlignVCenter);

  auto* flashingColumn = columnLayout(flashing_, 4);
  flashingColumn->addWidget(bar_);
  flashingColumn->addWidget(transfer_);

  finishedTitle_->setSymbolColor(ViewColor(Theme::success));
  finishedTitle_->textLabel()->setWordWrap(true);
  finishedDetail_->setWordWrap(true);
  finishedDetail_->setSelectable(true);
  recordingFailure_->textLabel()->setWordWrap(true);
  auto* finishedColumn = columnLayout(finished_, 4);
  finishedColumn->addWidget(finishedTitle_);
  finishedColumn->addWidget(finishedDetail_);
  finishedColumn->addWidget(recordingFailure_);

  failed_->textLabel()->setWordWrap(true);
  failed_->textLabel()->setSelectable(true);

  auto* layout = columnLayout(this, 0);
  layout->addWidget(waiting_);
  layout->addWidget(flashing_);
  layout->addWidget(finished_);
  layout->addWidget(failed_);
  // Runs once so the view matches phase_ as it was default-constructed.
  apply();
}

void PhaseView::setPhase(const LabPhase& phase) {
  // An equal phase returns early, so repeated renders of the same state do not touch the widgets.
  if (phase == phase_) return;
  phase_ = phase;
  apply();
}

void PhaseView::apply() {
  const LabPhase& phase = phase_;
  namespace P = CustomFirmwarePresentation;
  // The three waiting steps share this helper and differ only in their text.
  const auto waiting = [&](const char* text) {
    waitingText_->setText(std::string_view(text));
    showOnly(waiting_);
    setAccessibleName(waitingText_->text());
  };
  std::visit(Overloaded{
                 [&](const LabPhase::Idle&) {
                   // Passing nullptr hides every panel and the view itself.
                   showOnly(nullptr);
                   setAccessibleName(QString());
                 },
                 [&](const LabPhase::Preparing&) { waiting("正在生成并校验固件镜像…"); },
                 [&](const LabPhase::VerifyingImage&) { waiting("传输完成，键盘正在校验新固件…"); },
                 [&](const LabPhase::WaitingForReboot&) { waiting("等待键盘重启并读回固件 CRC…"); },
                 [&](const LabPhase::Flashing& flashing) {
                   // This cast is valid because bar_ is always constructed as a ProgressBar.
                   static_cast<ProgressBar*>(bar_)->setPercent(flashing.percent);
                   transfer_->setText(P::transferText(flashing));
                   showOnly(flashing_);
                   setAccessibleName(transfer_->text());
                 },
                 [&](const LabPhase::Finished& finished) {
                   finishedTitle_->setText(P::finishedTitle(finished));
                   finishedDetail_->setText(P::finishedDetail(finished));
                   recordingFailure_->setText(finished.recordingFailure.value_or(""));
                   // The recording-failure line appears only when the finished phase carries such
                   // a message.
                   recordingFailure_->setVisible(finished.recordingFailure.has_value());
                   showOnly(finished_);
                   // The name joins the shown texts with "，", adding the recording failure only
                   // when present: title, then detail, then failure.
                   QString name = finishedTitle_->textLabel()->text() + QStringLiteral("，") +
                                  finishedDetail_->text();
                   if (finished.recordingFailure) {
                     name += QStringLiteral("，") + recordingFailure_->textLabel()->text();
                   }
                   setAccessibleName(name);
                 },
                 [&](const LabPhase::Failed& failed) {
                   failed_->setText(failed.message);
                   showOnly(failed_);
                   setAccessibleName(failed_->textLabel()->text());
                 },
             },
             phase.value);
}

void PhaseView::showOnly(QWidget* content) {
  for (QWidget* each : {waiting_, flashing_, finished_, static_cast<QWidget*>(failed_)}) {
    // Each panel is visible only if it is the one passed in, so nullptr matches none.
    each->setVisible(each == content);
  }
  // Idle takes no room in the install card.
  setVisible(content != nullptr);
}

}  // namespace orvane

#include "moc_PhaseView.cpp"
