/*
 * Shows the state of the stock image as one of four stacked contents: idle hint, spinner line,
 * loaded package or failure. Only one is visible at a time. setStock picks the content from the
 * Loadable and hands it with its text to showContent, which toggles visibility and stores the text
 * as the accessible name. text() reads the shown text back from that accessible name.
 */
#include "OrvaneFeatures/CustomFirmware/Views/StockStatusView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

constexpr const char* kIdleText =
    "写入方案前需要原厂固件镜像。可以从官方目录下载升级包（校验 MD5），或选择本地升级包；"
    "两种方式都会逐字节核对补丁位置。";
constexpr const char* kLoadingText = "获取并校验中…";

}  // namespace

StockStatusView::StockStatusView(QWidget* parent)
    : QWidget(parent),
      idle_(new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary())),
      loading_(new QWidget),
      loaded_(new SymbolLabel("", "checkmark.circle.fill", TextStyle::callout,
                              ViewColor(Theme::success))),
      failed_(new SymbolLabel("", "xmark.octagon", TextStyle::callout, ViewColor(Theme::danger))) {
  setObjectName(QStringLiteral("custom.stock.status"));
  idle_->setText(std::string_view(kIdleText));
  idle_->setWordWrap(true);
  auto* row = new QHBoxLayout(loading_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new ActivityIndicator(16), 0, Qt::AlignVCenter);
  // This label is not kept as a member; its text is reused as the accessible name while loading.
  row->addWidget(new ThemeLabel(QString::fromUtf8(kLoadingText), TextStyle::callout), 0,
                 Qt::AlignVCenter);
  row->addStretch(1);
  loaded_->textLabel()->setWordWrap(true);
  failed_->textLabel()->setWordWrap(true);
  // Only the shown content takes room: a one-line status is one line high.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* content : {static_cast<QWidget*>(idle_), loading_, static_cast<QWidget*>(loaded_),
                           static_cast<QWidget*>(failed_)}) {
    layout->addWidget(content);
  }
  // Starting from a default Loadable runs the same selection as any update, so one content is
  // visible from the start.
  setStock({});
}

void StockStatusView::setStock(const Loadable<FirmwarePackage>& stock) {
  // The checks run in order: a value first, then loading, then a failure message. Only when none
  // apply is the idle hint shown.
  if (const FirmwarePackage* package = stock.value()) {
    loaded_->setText(CustomFirmwarePresentation::stockLoadedText(*package));
    showContent(loaded_, loaded_->textLabel()->text());
  } else if (stock.isLoading()) {
    // The loading content has no member label, so its accessible name comes from the constant
    // directly.
    showContent(loading_, QString::fromUtf8(kLoadingText));
  } else if (const std::string* message = stock.failureMessage()) {
    failed_->setText(*message);
    showContent(failed_, failed_->textLabel()->text());
  } else {
    showContent(idle_, idle_->text());
  }
}

void StockStatusView::showContent(QWidget* content, const QString& text) {
  for (QWidget* each : {static_cast<QWidget*>(idle_), loading_, static_cast<QWidget*>(loaded_),
                        static_cast<QWidget*>(failed_)}) {
    each->setVisible(each == content);
  }
  // The accessible name holds the shown text, which is what text() returns.
  setAccessibleName(text);
}

}  // namespace orvane

#include "moc_StockStatusView.cpp"
