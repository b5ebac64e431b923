#include "OrvaneFeatures/Configuration/Views/BannerView.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvaneFeatures/Configuration/Views/SymbolToolButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

BannerView::BannerView(QWidget* parent)
    : QWidget(parent),
      label_(new SymbolLabel("", "checkmark.circle.fill", TextStyle::callout,
                             ViewColor(Theme::success), this)),
      dismiss_(new SymbolToolButton("xmark", 12, ViewColor::secondary(), this)) {
  // Wrapped within whatever width it is given, a file's long name included.
  label_->textLabel()->setWordWrap(true);
  label_->textLabel()->setBreaksLongWords(true);
  // A line's height even without a message, so that the first one takes
  // no more room than the banner kept for it.
  label_->textLabel()->setMinimumHeight(label_->textLabel()->fontMetrics().height());
  dismiss_->setObjectName(QStringLiteral("banner.dismiss"));
  dismiss_->setAccessibleName(QStringLiteral("关闭提示"));
  dismiss_->setToolTip(QStringLiteral("关闭提示"));

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 6, 8, 6);
  layout->addWidget(label_, 1, Qt::AlignVCenter);
  layout->addWidget(dismiss_, 0, Qt::AlignVCenter);
  connect(dismiss_, &QToolButton::clicked, this, &BannerView::dismissRequested);
  // Its room is kept while it is hidden, so that nothing moves when a
  // message comes or goes.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  policy.setRetainSizeWhenHidden(true);
  setSizePolicy(policy);
  setBanner("", false);
}

void BannerView::setBanner(std::string_view message, bool isError) {
  isError_ = isError;
  label_->setText(message);
  label_->setSymbol(isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
  label_->setColor(ViewColor(isError ? Theme::warning : Theme::success));
  label_->setObjectName(isError ? QStringLiteral("banner.error")
                                : QStringLiteral("banner.success"));
  // The room it keeps while hidden follows the message too: a hidden
  // widget's layout does not pass a new size on by itself.
  label_->updateGeometry();
  updateGeometry();
  update();
}

void BannerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(qColor(isError_ ? Theme::warningSoft : Theme::successSoft, appearance(this)));
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace orvane

#include "moc_BannerView.cpp"
