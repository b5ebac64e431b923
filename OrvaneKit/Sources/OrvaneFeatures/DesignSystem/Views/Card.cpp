#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

Card::Card(std::string_view title, std::optional<std::string> subtitle, QWidget* parent)
    : CardBackground(14, 16, parent),
      title_(new ThemeLabel(QString(), TextStyle::headline, ViewColor::primary(), this)),
      subtitle_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)),
      header_(new QHBoxLayout()),
      body_(new QVBoxLayout()) {
  contentLayout()->setSpacing(12);
  header_->setContentsMargins(0, 0, 0, 0);
  header_->setSpacing(8);
  subtitle_->setWordWrap(true);
  subtitle_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The two texts share their first baseline: the smaller one moves down by
  // the difference of the fonts' ascents.
  const int drop = QFontMetrics(title_->font()).ascent() - QFontMetrics(subtitle_->font()).ascent();
  subtitle_->setContentsMargins(0, qMax(0, drop), 0, 0);
  header_->addWidget(title_, 0, Qt::AlignTop);
  header_->addSpacing(8);
  header_->addWidget(subtitle_, 1, Qt::AlignTop);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  contentLayout()->addLayout(header_);
  contentLayout()->addLayout(body_);
  setTitle(title);
  setSubtitle(std::move(subtitle));
}

void Card::setTitle(std::string_view title) {
  title_->setText(title);
  setAccessibleName(title_->text());
}

void Card::setSubtitle(std::optional<std::string> subtitle) {
  subtitle_->setText(subtitle.value_or(std::string()));
  subtitle_->setVisible(subtitle.has_value());
  // Without a subtitle the title takes the free width, so that an accessory
  // still stands at the trailing edge.
  header_->setStretchFactor(title_, subtitle ? 0 : 1);
}

void Card::setAccessory(QWidget* accessory) {
  if (accessory == accessory_) return;
  if (accessory_) {
    header_->removeWidget(accessory_);
    accessory_->deleteLater();
  }
  accessory_ = accessory;
  if (accessory_) header_->addWidget(accessory_, 0, Qt::AlignTop);
}

void Card::addBody(QWidget* widget) { body_->addWidget(widget); }

}  // namespace orvane

#include "moc_Card.cpp"
