#include "OrvaneFeatures/Settings/Views/SettingsView.hpp"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WindowPlacement.hpp"
#include "OrvaneFeatures/Settings/Views/AutomationSettings.hpp"
#include "OrvaneFeatures/Settings/Views/CustomFirmwareRiskSheet.hpp"
#include "OrvaneFeatures/Settings/Views/GeneralSettings.hpp"
#include "OrvaneFeatures/Settings/Views/LabsSettings.hpp"
#include "OrvaneFeatures/Settings/Views/UpdateSettings.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {

namespace {

using SF = SettingsFeature;

const char* symbolOf(SF::Tab tab) {
  switch (tab) {
    case SF::Tab::general:
      return "gearshape";
    case SF::Tab::updates:
      return "arrow.down.circle";
    case SF::Tab::automation:
      return "terminal";
    case SF::Tab::labs:
      return "flask";
  }
  return "gearshape";
}

const char* idOf(SF::Tab tab) {
  switch (tab) {
    case SF::Tab::general:
      return "settings.general";
    case SF::Tab::updates:
      return "settings.updates";
    case SF::Tab::automation:
      return "settings.automation";
    case SF::Tab::labs:
      return "settings.labs";
  }
  return "settings.general";
}

// The tab bar, with the design's focus ring around the selected tab while
// the keyboard brought the focus there (the style's own mark, a faint tint,
// is left out).
class SettingsTabBar final : public KeyboardFocus<QTabBar> {
 public:
  using KeyboardFocus::KeyboardFocus;

 protected:
  void initStyleOption(QStyleOptionTab* option, int index) const override {
    QTabBar::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }

  void paintEvent(QPaintEvent* event) override {
    QTabBar::paintEvent(event);
    if (!showsFocusRing() || currentIndex() < 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inside the tab's outline, which the style draws on its edge.
    const double inset = 1 + kFocusRingWidth / 2;
    painter.setPen(focusRingPen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(tabRect(currentIndex())).adjusted(inset, inset, -inset, -inset),
                            3, 3);
  }
};

}  // namespace

SettingsView::SettingsView(SettingsStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), tabs_(new SettingsTabBar(this)), sheet_(nullptr) {
  setObjectName(QStringLiteral("settings.window"));
  setFixedWidth(kWidth);
  tabs_->setObjectName(QStringLiteral("settings.tabs"));
  tabs_->setDocumentMode(true);
  tabs_->setExpanding(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_, 0, Qt::AlignHCenter);

  for (const SF::Tab tab : SF::kAllTabs) {
    QWidget* page = nullptr;
    switch (tab) {
      case SF::Tab::general:
        page = new GeneralSettings(store_);
        break;
      case SF::Tab::updates:
        page = new UpdateSettings(store_);
        break;
      case SF::Tab::automation:
        page = new AutomationSettings(store_);
        break;
      case SF::Tab::labs:
        page = new LabsSettings(store_);
        break;
    }
    page->setObjectName(QString::fromUtf8(idOf(tab)));
    tabs_->addTab(qText(SF::rawValue(tab)));
    // Hidden pages take no room: the window fits the selected one.
    layout->addWidget(page);
    page->hide();
    pages_.push_back(page);
  }
  applyIcons();
  sheet_ = new CustomFirmwareRiskSheet(store_, this);

  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(SF::kAllTabs.size()) && store_->isPresent()) {
      store_->send(BindingAction<SF::State>::set(&SF::State::tab,
                                                 SF::kAllTabs[static_cast<std::size_t>(index)]));
    }
    render();
  });

  // Every opening of the window loads anew and follows the automation
  // activity; closing it (not minimising) ends that.
  new ScreenTask(this,
                 [this] { return store_->isPresent() ? store_->send(SF::Task{}) : TaskHandle{}; });
  observation_ = store_->observe([this] { render(); });
  render();
}

void SettingsView::render() {
  if (!store_->isPresent()) return;
  const SF::State& state = store_->state();
  {
    const QSignalBlocker blocker(tabs_);
    const int index = static_cast<int>(state.tab);
    if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
    showSelectedPage();
  }
  // Titled by the selected tab, as settings windows are; the desktop adds
  // the application's name.
  setWindowTitle(qText(SF::rawValue(state.tab)));
  // The sheet follows the state; it is only ever opened with open().
  if (state.isConfirmingCustomFirmware && isVisible() && !sheet_->isVisible()) {
    sheet_->open();
  } else if (!state.isConfirmingCustomFirmware && sheet_->isVisible()) {
    sheet_->hide();
  }
}

QWidget* SettingsView::page(SF::Tab tab) const { return pages_[static_cast<std::size_t>(tab)]; }

void SettingsView::showSelectedPage() {
  const auto selected = static_cast<std::size_t>(tabs_->currentIndex());
  bool changed = false;
  // The page left is hidden before the next one shows: the window's minimum
  // would otherwise count both pages' for a moment, and grow it by the
  // height of the one left.
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    if (index != selected && !pages_[index]->isHidden()) {
      pages_[index]->hide();
      changed = true;
    }
  }
  if (selected < pages_.size() && pages_[selected]->isHidden()) {
    pages_[selected]->show();
    changed = true;
  }
  if (changed) refit();
}

int SettingsView::neededHeight() const {
  // The height the page's wrapped texts need at the window's own width
  // (adjustSize would measure them at the wider width the content prefers,
  // and cut the lines that then wrap).
  return hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
}

void SettingsView::fitOnOpening() {
  if (!isWindow()) return;
  resize(width(), neededHeight());
  keepOnScreen();
}

void SettingsView::refit() {
  if (!isWindow()) return;
  const int needed = neededHeight();
  const QScreen* shown = screen();
  if (!isVisible() || shown == nullptr) {
    resize(width(), needed);
    return;
  }
  // A page whose height follows its width needs all of it; one that scrolls
  // (the automation tab) can be held down to its minimum.
  const int minimum = hasHeightForWidth() ? needed : minimumSizeHint().height();
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  const QRect content =
      refittedGeometry(geometry(), needed, minimum, frame, shown->availableGeometry());
  resize(content.size());
  // A top-level widget's position is its frame's.
  if (content.topLeft() != geometry().topLeft()) {
    move(content.topLeft() - QPoint(frame.left(), frame.top()));
  }
}

void SettingsView::keepOnScreen() {
  QScreen* shown = screen();
  if (!shown || !isVisible()) return;
  const QRect available = shown->availableGeometry();
  const QRect frame = frameGeometry();
  // A tab taller than the screen gets the screen's height (its page
  // scrolls or leaves room); then the whole frame is moved into view.
  const int frameHeight = frame.height() - height();
  if (frame.height() > available.height()) resize(width(), available.height() - frameHeight);
  QRect wanted(frame.topLeft(), QSize(frame.width(), std::min(frame.height(), available.height())));
  if (wanted.bottom() > available.bottom()) wanted.moveBottom(available.bottom());
  if (wanted.right() > available.right()) wanted.moveRight(available.right());
  if (wanted.top() < available.top()) wanted.moveTop(available.top());
  if (wanted.left() < available.left()) wanted.moveLeft(available.left());
  if (wanted.topLeft() != frame.topLeft()) move(wanted.topLeft());
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Not on the tab bar, which would come first.
  focusNoControlOnOpening(*this, *event);
  // Now that it is polished, as it will be drawn.
  fitOnOpening();
  // A risk sheet asked for while the window was closed comes up with it.
  render();
}

bool SettingsView::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A line that comes or goes on the page (an error under a switch) changes
  // the height the page needs.
  if (event->type() == QEvent::LayoutRequest) refit();
  return handled;
}

void SettingsView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) applyIcons();
}

void SettingsView::applyIcons() {
  const QColor color = qColor(ViewColor::secondary(), this);
  for (std::size_t index = 0; index < SF::kAllTabs.size(); ++index) {
    tabs_->setTabIcon(static_cast<int>(index),
                      SymbolIcon::icon(symbolOf(SF::kAllTabs[index]), color));
  }
}

void SettingsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_SettingsView.cpp"
