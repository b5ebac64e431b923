/*
 * Lays out a title label and a value widget side by side in a horizontal box. The title gets a
 * fixed-width column, the value takes the stretch, and both are aligned to the top. The text
 * constructor builds a wrapping, selectable label and delegates to the widget constructor, which
 * takes ownership of the value. applyAccessibility reapplies the id and the spoken name whenever
 * the text or the summary changes.
 */
#include "OrvaneFeatures/DesignSystem/Views/DetailRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <QHBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

constexpr int kTitleWidth = 128;

// Made without a parent; the row constructor reparents it.
ThemeLabel* textValue(std::string_view text) {
  auto* label = new ThemeLabel(QString(), TextStyle::body, ViewColor::primary());
  label->setText(text);
  label->setWordWrap(true);
  label->setSelectable(true);
  return label;
}

}  // namespace

DetailRow::DetailRow(std::string_view title, QWidget* value, std::optional<std::string> id,
                     std::optional<std::string> summary, QWidget* parent)
    : QWidget(parent),
      title_(new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary(), this)),
      value_(value),
      id_(std::move(id)),
      summary_(std::move(summary)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(14, 10, 14, 10);
  layout->setSpacing(12);
  title_->setFixedWidth(kTitleWidth);
  title_->setWordWrap(true);
  layout->addWidget(title_, 0, Qt::AlignTop | Qt::AlignLeft);
  // The row takes ownership of the value, whatever parent it came with.
  value_->setParent(this);
  // Only the horizontal policy changes: a wrapping text keeps its
  // height-for-width flag.
  QSizePolicy policy = value_->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  value_->setSizePolicy(policy);
  layout->addWidget(value_, 1, Qt::AlignTop);
  setTitle(title);
  applyAccessibility();
}

DetailRow::DetailRow(std::string_view title, std::string_view value, std::optional<std::string> id,
                     std::optional<std::string> summary, QWidget* parent)
    : DetailRow(title, textValue(value), std::move(id), std::move(summary), parent) {}

void DetailRow::setTitle(std::string_view title) { title_->setText(title); }

void DetailRow::setValueText(std::string_view value) {
  // Does nothing when the value widget is not a QLabel.
  if (auto* label = qobject_cast<QLabel*>(value_)) {
    label->setText(qText(value));
    applyAccessibility();
  }
}

void DetailRow::setSummary(std::optional<std::string> summary) {
  summary_ = std::move(summary);
  applyAccessibility();
}

void DetailRow::applyAccessibility() {
  // Without an id, neither the objectName nor the accessible name is touched.
  if (!id_) return;
  value_->setObjectName(QString::fromStdString(*id_));
  if (summary_) {
    value_->setAccessibleName(QString::fromStdString(*summary_));
  } else if (const auto* label = qobject_cast<QLabel*>(value_)) {
    value_->setAccessibleName(label->text());
  }
}

}  // namespace orvane

#include "moc_DetailRow.cpp"
