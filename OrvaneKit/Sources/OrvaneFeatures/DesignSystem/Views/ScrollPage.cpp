/*
 * Centres a column widget between two stretches inside the scroll area's content widget, so the
 * column grows up to maxWidth and then stays in the middle. Sections go into the column's vertical
 * layout above a trailing stretch. Neither the content nor the viewport fills its background, so
 * paintEvent paints the one background behind everything.
 */
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/TabOrder.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

ScrollPage::ScrollPage(int maxWidth, QWidget* parent)
    : QScrollArea(parent), columnWidget_(new QWidget), column_(new QVBoxLayout(columnWidget_)) {
  setFrameShape(QFrame::NoFrame);
  // A resizable widget follows the viewport's width, so with the horizontal bar off the page only
  // scrolls vertically.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  centring->setSpacing(0);
  centring->addStretch(1);
  columnWidget_->setMaximumWidth(maxWidth);
  columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // With a stretch of 1000 against 1 on each side, the column takes nearly all spare width until
  // it reaches maxWidth. The two side stretches then share the rest equally, which centres it.
  centring->addWidget(columnWidget_, 1000);
  centring->addStretch(1);

  column_->setContentsMargins(28, 20, 28, 20);
  column_->setSpacing(16);
  // addSection depends on this stretch staying the column's last item.
  column_->addStretch(1);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
  keepTabStopsAsLaidOut(*columnWidget_);
  scrollKeyboardFocusIntoView(*this);
}

void ScrollPage::addSection(QWidget* section) {
  // Before the closing stretch, which keeps the sections at the top.
  column_->insertWidget(column_->count() - 1, section);
}

void ScrollPage::setInsets(int horizontal, int vertical) {
  column_->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void ScrollPage::setSpacing(int spacing) { column_->setSpacing(spacing); }

void ScrollPage::paintEvent(QPaintEvent*) {
  // Paint events of the viewport arrive here.
  QPainter painter(viewport());
  // The colour is picked for the current light or dark appearance of this page.
  painter.fillRect(viewport()->rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_ScrollPage.cpp"
