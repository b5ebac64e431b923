#include "OrvaneFeatures/MenuBar/Views/MenuBarPanel.hpp"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ColumnLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/TabOrder.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeComboBox.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/MenuBar/Views/ErrorNotice.hpp"
#include "OrvaneFeatures/MenuBar/Views/PanelFooter.hpp"
#include "OrvaneFeatures/MenuBar/Views/PresetMenu.hpp"
#include "OrvaneFeatures/MenuBar/Views/QuickLightingControls.hpp"
#include "OrvaneFeatures/MenuBar/Views/StatusHeader.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"
#include "OrvanePresentation/DomainLabels.hpp"

namespace orvane {

namespace {

using MBF = MenuBarFeature;

constexpr int kPanelPadding = 14;
constexpr int kPanelSpacing = 12;

// An indeterminate progress bar across the width: a short brand-coloured
// stretch that slides along a neutral track while shown.
class LoadingBar : public QWidget {
 public:
  explicit LoadingBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(4);
    setAccessibleName(QStringLiteral("正在读取键盘"));
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      phase_ = (phase_ + 1) % kSteps;
      update();
    });
  }

 protected:
  void showEvent(QShowEvent*) override { timer_.start(); }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    painter.setBrush(qColor(Theme::neutralFill, appearance(this)));
    painter.drawRoundedRect(track, radius, radius);
    const double length = track.width() * 0.3;
    const double x = -length + (track.width() + length) * phase_ / kSteps;
    painter.setClipRect(track);
    painter.setBrush(qColor(Theme::brand, appearance(this)));
    painter.drawRoundedRect(QRectF(x, 0, length, track.height()), radius, radius);
  }

 private:
  static constexpr int kSteps = 60;
  QTimer timer_;
  int phase_ = kSteps / 3;
};

QWidget* emptyState(QWidget* parent) {
  auto* empty = new QWidget(parent);
  empty->setObjectName(QStringLiteral("menubar.empty"));
  auto* layout = columnLayout(empty, 8, QMargins(0, 22, 0, 22));
  auto* symbol = new SymbolView("keyboard.badge.ellipsis", 30, ViewColor::tertiary(), empty);
  auto* title = new ThemeLabel(QStringLiteral("未检测到 ORVANE 键盘"), TextStyle::headline,
                               ViewColor::primary(), empty);
  auto* hint = new ThemeLabel(QStringLiteral("用 USB 线连接键盘后会自动出现"), TextStyle::caption,
                              ViewColor::secondary(), empty);
  layout->addWidget(symbol, 0, Qt::AlignHCenter);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(hint, 0, Qt::AlignHCenter);
  // One element for assistive technologies.
  empty->setAccessibleName(title->text() + QStringLiteral("，") + hint->text());
  return empty;
}

}  // namespace

MenuBarPanel::MenuBarPanel(Store store, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("menubar.panel"));
  setFixedWidth(kWidth);
  setWindowTitle(QStringLiteral("ORVANE Ruzezuv"));

  const auto send = [this](MBF::Action action) {
    if (store_->isPresent()) store_->send(std::move(action));
  };

  auto* outer = columnLayout(this, kPanelSpacing, QMargins(0, kPanelPadding, 0, kPanelPadding));
  auto* content = new QWidget(this);
  auto* contentLayout =
      columnLayout(content, kPanelSpacing, QMargins(kPanelPadding, 0, kPanelPadding, 0));

  picker_ = new ThemeComboBox(content);
  picker_->setObjectName(QStringLiteral("menubar.devicePicker"));
  picker_->setAccessibleName(QStringLiteral("设备"));
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  connect(picker_, &QComboBox::activated, this, [this, send](int index) {
    if (index >= 0 && index < static_cast<int>(pickerIDs_.size())) {
      send(MBF::SelectKeyboard{pickerIDs_[static_cast<std::size_t>(index)]});
    }
    // The picker shows the state's selection, whatever the reducer did.
    render();
  });
  contentLayout->addWidget(picker_);

  keyboardSection_ = new QWidget(content);
  auto* section = columnLayout(keyboardSection_, kPanelSpacing);
  header_ = new StatusHeader(keyboardSection_);
  lighting_ = new QuickLightingControls(
      {
          .onProfile = [send](int index) { send(MBF::ActivateProfile{index}); },
          .onEffect = [send](std::uint8_t code) { send(MBF::SetEffect{code}); },
          .onBrightness = [send](std::int64_t level) { send(MBF::SetBrightness{level}); },
          .onSpeed = [send](std::int64_t speed) { send(MBF::SetSpeed{speed}); },
          .onColor = [send](LEDColor color) { send(MBF::SetColor{color}); },
          .onRandom = [send] { send(MBF::SetRandomColor{}); },
      },
      keyboardSection_);
  presets_ =
      new PresetMenu([send](const UUID& id) { send(MBF::ApplyPreset{id}); }, keyboardSection_);
  unsupported_ = new ThemeLabel(QStringLiteral("该型号尚未适配，只能查看 USB 信息。"),
                                TextStyle::callout, ViewColor::secondary(), keyboardSection_);
  unsupported_->setObjectName(QStringLiteral("menubar.unsupported"));
  unsupported_->setWordWrap(true);
  loading_ = new LoadingBar(keyboardSection_);
  loading_->setObjectName(QStringLiteral("menubar.loading"));
  // The configuring line takes no height: its label floats over the
  // spacing around it, so that showing it never moves anything.
  configuringLine_ = new QWidget(keyboardSection_);
  configuringLine_->setFixedHeight(0);
  configuringLine_->installEventFilter(this);
  // A child of the panel, so that it may reach into the spacing below the
  // keyboard section when the line is its last item.
  configuring_ = new SymbolLabel("正在配置键盘…", "arrow.triangle.2.circlepath", TextStyle::caption,
                                 ViewColor::secondary(), this);
  configuring_->setObjectName(QStringLiteral("menubar.configuring"));
  unavailable_ = new SymbolLabel("配置接口已断开，重新连接 USB 后可操作", "cable.connector.slash",
                                 TextStyle::caption, ViewColor::secondary(), keyboardSection_);
  unavailable_->setObjectName(QStringLiteral("menubar.unavailable"));
  error_ = new ErrorNotice([send] { send(MBF::OpenInputMonitoringTapped{}); }, keyboardSection_);

  for (QWidget* item :
       std::initializer_list<QWidget*>{header_, lighting_, presets_, unsupported_, loading_,
                                       configuringLine_, unavailable_, error_}) {
    section->addWidget(item);
  }
  contentLayout->addWidget(keyboardSection_);
  keyboardSection_->installEventFilter(this);
  content->installEventFilter(this);
  empty_ = emptyState(content);
  contentLayout->addWidget(empty_);

  auto* footerRow = new QWidget(this);
  auto* footerLayout = columnLayout(footerRow, 0, QMargins(kPanelPadding, 0, kPanelPadding, 0));
  footer_ = new PanelFooter(
      {
          .onRefresh = [send] { send(MBF::Refresh{}); },
          .onOpenMainWindow = callbacks_.onOpenMainWindow,
          .onQuit = callbacks_.onQuit,
          .onOpenDiagnostics = callbacks_.onOpenDiagnostics,
          .onOpenSettings = callbacks_.onOpenSettings,
      },
      footerRow);
  footerLayout->addWidget(footer_);

  outer->addWidget(content);
  outer->addWidget(new Divider(this));
  outer->addWidget(footerRow);
  // The lighting controls, made with the keyboard's first read, would
  // otherwise follow the footer in the order of Tab.
  keepTabStopsAsLaidOut(*this);

  // Each showing reads the keyboard again and loads the presets; hiding
  // the panel cancels what that started.
  new ScreenTask(this, [this] {
    return store_->isPresent() ? store_->send(MBF::PanelAppeared{}) : TaskHandle{};
  });
  observation_ = store_->observe([this] { render(); });
  render();
}

void MenuBarPanel::render() {
  if (!store_->isPresent()) return;
  const MBF::State& state = store_->state();

  {
    const QSignalBlocker blocker(picker_);
    std::vector<KeyboardID> ids;
    QStringList texts;
    for (const auto& keyboard : state.keyboards) {
      ids.push_back(keyboard.id);
      texts << qText(locationText(keyboard));
    }
    QStringList shown;
    for (int index = 0; index < picker_->count(); ++index) shown << picker_->itemText(index);
    if (ids != pickerIDs_ || texts != shown) {
      picker_->clear();
      picker_->addItems(texts);
      pickerIDs_ = std::move(ids);
    }
    const KeyboardSummary* selected = state.selectedKeyboard();
    const auto found = selected == nullptr
                           ? pickerIDs_.end()
                           : std::find(pickerIDs_.begin(), pickerIDs_.end(), selected->id);
    picker_->setCurrentIndex(
        found == pickerIDs_.end() ? -1 : static_cast<int>(found - pickerIDs_.begin()));
    picker_->setVisible(state.keyboards.size() >= 2);
  }

  const KeyboardSummary* keyboard = state.selectedKeyboard();
  const KeyboardModel* model = state.selectedModel();
  const auto status = state.statusPresentation();
  keyboardSection_->setVisible(status.has_value());
  empty_->setVisible(!status);
  if (status) {
    header_->setPresentation(*status, state.snapshot.isLoading());
    const auto lighting = state.lightingPresentation();
    lighting_->setVisible(lighting.has_value());
    presets_->setVisible(lighting && lighting->showsLighting && !state.presets.empty());
    if (lighting) {
      lighting_->setPresentation(*lighting);
      presets_->setPresets(state.presets);
      presets_->setEnabled(lighting->isEnabled);
    }
    unsupported_->setVisible(!lighting && model == nullptr);
    loading_->setVisible(!lighting && model != nullptr && state.snapshot.isLoading());
    configuring_->setVisible(state.pendingRequestCount() > 0);
    unavailable_->setVisible(model != nullptr && !keyboard->hasVendorInterface());
    error_->setVisible(state.errorMessage.has_value());
    if (state.errorMessage) error_->setNotice(*state.errorMessage, state.needsInputMonitoring());
    placeConfiguringLabel();
  }
  if (!status) configuring_->hide();
  footer_->setCanRefresh(keyboard != nullptr && keyboard->hasVendorInterface());
}

void MenuBarPanel::placeConfiguringLabel() {
  const QSize size = configuring_->sizeHint();
  const QPoint line = configuringLine_->mapTo(this, QPoint(0, 0));
  configuring_->setGeometry(line.x(), line.y() - size.height() / 2, size.width(), size.height());
  configuring_->raise();
}

bool MenuBarPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
    placeConfiguringLabel();
  }
  return QWidget::eventFilter(watched, event);
}

QSize MenuBarPanel::sizeHint() const {
  // The layout's own hint measures a wrapped text at a width of its
  // choosing, wider than the panel: its height would leave lines out.
  return {kWidth, hasHeightForWidth() ? heightForWidth(kWidth) : QWidget::sizeHint().height()};
}

void MenuBarPanel::fitContent() {
  // Not adjustSize(), which keeps a window within two thirds of its
  // screen's height and would squeeze the lighting controls on a laptop's.
  resize(sizeHint());
}

bool MenuBarPanel::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // As a window of its own the panel's height follows its content, which
  // changes while it is open (the first read of a keyboard brings its
  // lighting controls): a popup grows or shrinks away from its icon.
  if (event->type() == QEvent::LayoutRequest && isWindow()) fitContent();
  if (event->type() == QEvent::Resize && isWindow()) placeAtTrayIcon();
  return handled;
}

void MenuBarPanel::keyPressEvent(QKeyEvent* event) {
  // Whatever its controls leave of Escape closes the panel, popup or tool
  // window alike, as a menu of the tray would go.
  if (isWindow() && event->matches(QKeySequence::Cancel)) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MenuBarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Not on the keyboard picker or a profile, whose arrow keys would change
  // what the user has not chosen.
  focusNoControlOnOpening(*this, *event);
}

void MenuBarPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

void MenuBarPanel::popUp(const QRect& trayIcon) {
  trayIcon_ = trayIcon;
  if (trayIcon.isEmpty()) {
    // The desktop does not say where its tray is: an ordinary small window.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fitContent();
    show();
    raise();
    activateWindow();
    return;
  }
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  fitContent();
  placeAtTrayIcon();
  show();
}

void MenuBarPanel::placeAtTrayIcon() {
  if (trayIcon_.isEmpty()) return;
  QScreen* screen = QGuiApplication::screenAt(trayIcon_.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  move(popupPosition(trayIcon_, size(), screen->availableGeometry()));
}

QPoint MenuBarPanel::popupPosition(const QRect& anchor, const QSize& panel,
                                   const QRect& available) {
  constexpr int kGap = 4;
  // The tray lies along the screen edge nearest to its icon; the panel
  // opens beside the icon, away from that edge, and reaches from the icon
  // towards the middle of the screen. In a corner the tray is taken for a
  // bar along the top or bottom.
  const int fromTop = anchor.top() - available.top();
  const int fromBottom = available.bottom() - anchor.bottom();
  const int fromLeft = anchor.left() - available.left();
  const int fromRight = available.right() - anchor.right();
  const bool leftHalf = anchor.center().x() < available.center().x();
  const bool upperHalf = anchor.center().y() < available.center().y();
  int x = 0;
  int y = 0;
  if (std::min(fromLeft, fromRight) < std::min(fromTop, fromBottom)) {
    x = fromLeft <= fromRight ? anchor.right() + 1 + kGap : anchor.left() - kGap - panel.width();
    y = upperHalf ? anchor.top() : anchor.bottom() + 1 - panel.height();
  } else {
    x = leftHalf ? anchor.left() : anchor.right() + 1 - panel.width();
    y = fromTop <= fromBottom ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - panel.height();
  }
  x = std::clamp(x, available.left(),
                 std::max(available.left(), available.right() + 1 - panel.width()));
  y = std::clamp(y, available.top(),
                 std::max(available.top(), available.bottom() + 1 - panel.height()));
  return {x, y};
}

}  // namespace orvane

#include "moc_MenuBarPanel.cpp"
