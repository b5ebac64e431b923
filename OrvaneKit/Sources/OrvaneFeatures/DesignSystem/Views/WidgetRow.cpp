/*
 * Builds a margin-free horizontal row; the trailing stretch takes all spare width, so the children
 * keep their own widths and stay packed at the left.
 */
#include "OrvaneFeatures/DesignSystem/Views/WidgetRow.hpp"

#include <QHBoxLayout>
#include <QWidget>

namespace orvane {

QWidget* widgetRow(int spacing, std::initializer_list<QWidget*> children) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : children) layout->addWidget(child, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return box;
}

}  // namespace orvane
