#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/TabOrder.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane {

ScrollPage::ScrollPage(int maxWidth, QWidget* parent)
    : QScrollArea(parent), columnWidget_(new QWidget), column_(new QVBoxLayout(columnWidget_)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  centring->setSpacing(0);
  centring->addStretch(1);
  columnWidget_->setMaximumWidth(maxWidth);
  columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  centring->addWidget(columnWidget_, 1000);
  centring->addStretch(1);

  column_->setContentsMargins(28, 20, 28, 20);
  column_->setSpacing(16);
  column_->addStretch(1);
  setWidget(content);
  viewport()->setAutoFillBackground(false);
  keepTabStopsAsLaidOut(*columnWidget_);
  // Tab scrolls a control into view also when it comes to the page from
  // outside (QScrollArea does so only for Tab within it): the first one
  // from above the page, the last one back from below it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now != nullptr && columnWidget_->isAncestorOf(now) &&
        now->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
      ensureWidgetVisible(now);
    }
  });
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
  painter.fillRect(viewport()->rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_ScrollPage.cpp"
