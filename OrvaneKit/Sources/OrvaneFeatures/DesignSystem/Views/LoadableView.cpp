/*
 * Stacks four pages in one QStackedLayout and shows one at a time by index: the idle dash, the
 * loading indicator, the failure label and the caller's content. The indices 0 to 3 come from the
 * order the constructor adds the pages, and each show method relies on that order.
 */
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"

#include <QHBoxLayout>
#include <QStackedLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

// The indicator keeps its small size at the leading edge of the value cell
// instead of being stretched across it.
QWidget* leading(QWidget* child) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  layout->addStretch(1);
  return box;
}

}  // namespace

LoadableView::LoadableView(QWidget* content, QWidget* parent)
    : QWidget(parent),
      stack_(new QStackedLayout(this)),
      idle_(new ThemeLabel(QStringLiteral("—"), TextStyle::body, ViewColor::tertiary())),
      loading_(new ActivityIndicator(16)),
      failure_(new SymbolLabel("", "exclamationmark.triangle", TextStyle::body,
                               ViewColor(Theme::warning))),
      content_(content) {
  stack_->setContentsMargins(0, 0, 0, 0);
  failure_->textLabel()->setWordWrap(true);
  stack_->addWidget(idle_);
  // Page 1 is the box from leading(), not the indicator itself, so the indicator keeps its own
  // size.
  stack_->addWidget(leading(loading_));
  stack_->addWidget(failure_);
  stack_->addWidget(content_);
  // A new view reads as idle until its owner shows a state.
  showIdle();
}

void LoadableView::showIdle() { stack_->setCurrentIndex(0); }
void LoadableView::showLoading() { stack_->setCurrentIndex(1); }
void LoadableView::showFailure(const std::string& message) {
  // The message is set before the switch, so the failure page never shows with its old text.
  failure_->setText(message);
  stack_->setCurrentIndex(2);
}
void LoadableView::showContent() { stack_->setCurrentIndex(3); }

}  // namespace orvane

#include "moc_LoadableView.cpp"
