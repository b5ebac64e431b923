/*
 * Lays out the main window's content and swaps the page whenever the root's page instance changes.
 * The constructor places the sidebar and a stack of pages in a splitter, with the onboarding page
 * as the stack's permanent first widget. It then subscribes render() to store changes, attaches
 * the ScreenTask that sends Task, and renders once. render() compares instance numbers, so changes
 * inside one page leave the widgets untouched.
 */
#include "OrvaneFeatures/App/Views/AppView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>

#include "OrvaneFeatures/App/AppPresentation.hpp"
#include "OrvaneFeatures/App/Views/KeyboardView.hpp"
#include "OrvaneFeatures/App/Views/OnboardingView.hpp"
#include "OrvaneFeatures/App/Views/Sidebar.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {

namespace {

constexpr int kSidebarMinimum = 220;
constexpr int kSidebarIdeal = 248;
constexpr int kSidebarMaximum = 300;

// The sidebar's edge: a hairline drawn by the sidebar, a few pixels to grab.
class SplitHandle : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Filling the whole handle with the background leaves the visible edge to the sidebar's own
    // drawing.
    painter.fillRect(rect(), qColor(ViewColor(Theme::background), this));
  }
};

class Split : public QSplitter {
 public:
  using QSplitter::QSplitter;

 protected:
  // Qt creates every splitter handle through this method, so each handle is a SplitHandle.
  QSplitterHandle* createHandle() override { return new SplitHandle(orientation(), this); }
};

}  // namespace

AppView::AppView(std::shared_ptr<Store> store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      sidebar_(new Sidebar(store_, std::move(callbacks.onOpenDiagnostics),
                           std::move(callbacks.onOpenSettings))),
      detail_(new QStackedWidget),
      onboarding_(new OnboardingView) {
  auto* split = new Split(Qt::Horizontal, this);
  // Neither pane can be dragged down to zero width.
  split->setChildrenCollapsible(false);
  split->setHandleWidth(1);
  sidebar_->setMinimumWidth(kSidebarMinimum);
  // These bounds limit how far the sidebar can be dragged, from 220 to 300 pixels.
  sidebar_->setMaximumWidth(kSidebarMaximum);
  split->addWidget(sidebar_);
  split->addWidget(detail_);
  // On resize, only the detail pane grows or shrinks.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({kSidebarIdeal, 1000});
  // The onboarding page stays in the stack for the view's whole life, while keyboard pages are
  // added and removed beside it.
  detail_->addWidget(onboarding_);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);

  // The Observation is held in a member, and render() runs on each change of the store.
  observation_ = store_->observe([this] { render(); });
  task_ = new ScreenTask(this, [this] { return store_->send(AppFeature::Task{}); });
  // The first render matches the stack to the current state before any change arrives.
  render();
}

AppView::~AppView() = default;

QString AppView::navigationTitle() const {
  if (keyboardView_ != nullptr) return qText(keyboardView_->presentation().title);
  return QString::fromUtf8(OnboardingPresentation::kNavigationTitle);
}

QString AppView::navigationSubtitle() const {
  if (keyboardView_ != nullptr) return qText(keyboardView_->presentation().subtitle);
  return QString::fromUtf8(OnboardingPresentation::kNavigationSubtitle);
}

void AppView::render() {
  // While the store has no state, the widgets shown so far are left as they are.
  if (!store_->isPresent()) return;
  const auto& detail = store_->state().detail;
  // The page follows the instance: another keyboard, or none, replaces it.
  if (detail.instance() == shownPage_) return;
  // Recorded before the new page is built. Zero means that no page is shown.
  shownPage_ = detail.instance();
  if (keyboardView_ != nullptr) {
    detail_->removeWidget(keyboardView_);
    // Hidden and out of the tree now, so that the old page's screens end
    // their work; deleted once the event that led here is done.
    keyboardView_->hide();
    keyboardView_->setParent(nullptr);
    keyboardView_->deleteLater();
    keyboardView_ = nullptr;
  }
  // scopeIfPresent yields a child store only while detail holds a page. Otherwise the onboarding
  // page is brought to the front.
  if (auto page = store_->scopeIfPresent<&AppFeature::State::detail, AppFeature::Detail>()) {
    keyboardView_ = new KeyboardView(std::move(page));
    // Forwards the page's presentation changes so the window can update its title and subtitle.
    connect(keyboardView_, &KeyboardView::presentationChanged, this, &AppView::navigationChanged);
    detail_->addWidget(keyboardView_);
    detail_->setCurrentWidget(keyboardView_);
  } else {
    detail_->setCurrentWidget(onboarding_);
  }
  // Emitted on every swap, including the swap back to onboarding, because the title source changes
  // with it.
  Q_EMIT navigationChanged();
}

}  // namespace orvane

#include "moc_AppView.cpp"
