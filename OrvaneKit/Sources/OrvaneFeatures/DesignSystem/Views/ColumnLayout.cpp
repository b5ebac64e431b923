/*
 * Constructing the layout with owner installs it on owner; the margins and spacing are applied
 * before it is returned.
 */
#include "OrvaneFeatures/DesignSystem/Views/ColumnLayout.hpp"

#include <QVBoxLayout>

namespace orvane {

QVBoxLayout* columnLayout(QWidget* owner, int spacing, QMargins margins) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

}  // namespace orvane
