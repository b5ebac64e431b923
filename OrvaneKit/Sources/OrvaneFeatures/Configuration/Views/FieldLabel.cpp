/*
 * Builds a row title followed by a small dot, and recolours the dot, the tooltip and the
 * accessible description whenever the dirty flag changes.
 */
#include "OrvaneFeatures/Configuration/Views/FieldLabel.hpp"

#include <QHBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/Dot.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
FieldLabel::FieldLabel(std::string_view title, QWidget* parent)
    : QWidget(parent),
      title_(new ThemeLabel(qText(title), TextStyle::body, ViewColor::secondary(), this)),
      dot_(new Dot(ViewColor::clear(), 6, this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(title_, 0, Qt::AlignVCenter);
  layout->addWidget(dot_, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  setMinimumWidth(64);
  setAccessibleName(title_->text());
}

void FieldLabel::setDirty(bool dirty) {
  // Repeated calls with the same flag do nothing, so callers may set it on every render.
  if (dirty == dirty_) return;
  dirty_ = dirty;
  // Drawn clear while clean, so that it keeps its room.
  dot_->setColor(dirty ? ViewColor(Theme::warning) : ViewColor::clear());
  // While the field is dirty, the tooltip and the accessible description carry the same message,
  // and both are emptied when the field is clean again.
  setToolTip(dirty ? plainToolTip("已修改，尚未写入键盘") : QString());
  setAccessibleDescription(dirty ? QStringLiteral("已修改，尚未写入键盘") : QString());
}

}  // namespace orvane

#include "moc_FieldLabel.cpp"
