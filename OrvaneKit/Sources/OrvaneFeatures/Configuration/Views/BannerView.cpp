/*
 * Draws the banner row: a one-line symbol label that takes the free width and a close button that
 * emits dismissRequested, over a soft background chosen in paintEvent. setBanner swaps the text,
 * symbol, colour and object name together and then repaints.
 */
#include "OrvaneFeatures/Configuration/Views/BannerView.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolToolButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

BannerView::BannerView(QWidget* parent)
    : QWidget(parent),
      label_(SymbolLabel::oneLine("checkmark.circle.fill", TextStyle::callout,
                                  ViewColor(Theme::success), this)),
      dismiss_(new SymbolToolButton("xmark", 12, ViewColor::secondary(), this)) {
  dismiss_->setObjectName(QStringLiteral("banner.dismiss"));
  dismiss_->setAccessibleName(QStringLiteral("关闭提示"));
  dismiss_->setToolTip(QStringLiteral("关闭提示"));

  // The label takes the row's free width (the room before the close button)
  // and cuts its one line to it.
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(20, 8, 20, 8);
  layout->addWidget(label_, 1, Qt::AlignVCenter);
  layout->addWidget(dismiss_, 0, Qt::AlignVCenter);
  connect(dismiss_, &QToolButton::clicked, this, &BannerView::dismissRequested);
  // Puts the label into its success styling with empty text before any banner is set.
  setBanner("", false);
}

void BannerView::setBanner(std::string_view message, bool isError) {
  isError_ = isError;
  label_->setText(message);
  label_->setSymbol(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
  label_->setColor(ViewColor(isError ? Theme::warning : Theme::success));
  label_->setObjectName(isError ? QStringLiteral("banner.error")
                                : QStringLiteral("banner.success"));
  // The background depends on isError_, which only paintEvent reads, so a repaint is requested.
  update();
}

void BannerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The soft colour is resolved for the widget's current appearance on every paint.
  painter.fillRect(rect(),
                   qColor(isError_ ? Theme::warningSoft : Theme::successSoft, appearance(this)));
}

}  // namespace orvane

#include "moc_BannerView.cpp"
