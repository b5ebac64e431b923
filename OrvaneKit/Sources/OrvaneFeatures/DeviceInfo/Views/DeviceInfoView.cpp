/*
 * Shows the device overview: a toolbar with refresh, a header card with a lit keyboard preview and
 * badges, an optional refresh warning, status tiles, the update card, three detail sections and a
 * raw-data panel. The constructor builds every widget once and subscribes render() to the store.
 * render() then pushes the DeviceInfoPresentation values into the widgets each time the state
 * changes. Detail groups are rebuilt only when their content differs from the last render, using
 * the cached groups_. User actions go to the store through send(), which drops them once the store
 * is gone.
 */
#include "OrvaneFeatures/DeviceInfo/Views/DeviceInfoView.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShortcut>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/DetailRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/GroupedRows.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LitKeyboard.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WidgetRow.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/ColorSwatchLabel.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/DeviceStatusTiles.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/RawDataPanel.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {

namespace {

namespace DIP = DeviceInfoPresentation;
using DIF = DeviceInfoFeature;

// This radius is shared by the header card, the update card and the preview backdrop, so their
// corners line up.
constexpr double kCardRadius = 14;
constexpr int kPreviewHeight = 220;

// The dark stage of the keyboard preview: a radial glow from the top edge,
// its top corners rounded with the card's.
class PreviewBackdrop : public QWidget {
 public:
  explicit PreviewBackdrop(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedHeight(kPreviewHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(width() / 2.0, 0), 520);
    glow.setColorAt(0, QColor(0x3A, 0x2A, 0x30));
    glow.setColorAt(1, QColor(0x16, 0x14, 0x13));
    QPainterPath shape;
    const QRectF area(rect());
    // The path runs kCardRadius past the bottom and is clipped to the widget, so only the top
    // corners come out rounded and the bottom edge stays square against the title row.
    shape.addRoundedRect(area.adjusted(0, 0, 0, kCardRadius), kCardRadius, kCardRadius);
    painter.setClipRect(area);
    painter.fillPath(shape, glow);
  }
};

QWidget* sectionTitle(std::string_view text) {
  auto* label = new ThemeLabel(qText(text), TextStyle::headline);
  label->setContentsMargins(0, 6, 0, 0);
  label->setAccessibleDescription(QStringLiteral("标题"));
  return label;
}

ThemeLabel* valueText(const DIP::DetailValue& value) {
  auto* label = new ThemeLabel(QString(), TextStyle::body,
                               value.secondary ? ViewColor::secondary() : ViewColor::primary());
  label->setText(value.text);
  label->setWordWrap(true);
  label->setSelectable(true);
  if (value.monospaced) {
    QFont mono = label->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    label->setFont(mono);
  }
  return label;
}

// What a row shows once its value is there.
QWidget* valueWidget(const DIP::DetailValue& value) {
  // Swatches take priority over the badge and the text; a value with swatches shows nothing else.
  if (!value.swatches.empty()) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const LEDColor& color : value.swatches) layout->addWidget(new ColorSwatchLabel(color));
    layout->addStretch(1);
    return box;
  }
  if (value.badge) {
    auto* badge = new Badge(value.badge->first, value.badge->second);
    // The text keeps its line: the badge stands right after it.
    auto* label = valueText(value);
    label->setWordWrap(false);
    return widgetRow(8, {label, badge});
  }
  return valueText(value);
}

DetailRow* detailRow(const DIP::DetailRow& row) {
  QWidget* value = nullptr;
  if (row.load == DIP::DetailRow::Load::none) {
    value = valueWidget(row.value);
  } else {
    // The value widget is built even before loading is done, and LoadableView shows it only in the
    // content state.
    auto* loadable = new LoadableView(valueWidget(row.value));
    switch (row.load) {
      case DIP::DetailRow::Load::idle:
        loadable->showIdle();
        break;
      case DIP::DetailRow::Load::loading:
        loadable->showLoading();
        break;
      case DIP::DetailRow::Load::failed:
        loadable->showFailure(row.failure);
        break;
      // loaded is the only value left here, since none is handled above.
      default:
        loadable->showContent();
    }
    value = loadable;
  }
  // Without a summary, a text value is read as the text itself.
  std::optional<std::string> summary = row.summary;
  // This applies only to rows with an id that need no read and show text, because a swatch or
  // loading row has no single text to speak.
  if (!summary && row.id && row.load == DIP::DetailRow::Load::none && row.value.swatches.empty()) {
    summary = row.value.text;
  }
  return new DetailRow(row.title, value, row.id, summary);
}

// Converts the epoch seconds to local time and prints the short time of day in the system locale;
// a missing date gives no text.
std::optional<std::string> timeOfDay(const std::optional<std::chrono::sys_seconds>& date) {
  if (!date) return std::nullopt;
  const QDateTime local = QDateTime::fromSecsSinceEpoch(date->time_since_epoch().count());
  return QLocale::system().toString(local.time(), QLocale::ShortFormat).toStdString();
}

}  // namespace

DeviceInfoView::DeviceInfoView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // The toolbar of the section.
  refresh_ = new ThemeButton("刷新", ThemeButton::Style::bordered);
  refresh_->setSymbol("arrow.clockwise");
  refresh_->setObjectName(QStringLiteral("info.refresh"));
  refresh_->setToolTip(plainToolTip("重新读取设备信息"));
  // The button and Ctrl+R both send Refresh. The shortcut checks isEnabled itself so it follows
  // the button's rule: off while disconnected or while a vendor read is running.
  connect(refresh_, &QPushButton::clicked, this, [this] { send(DIF::Refresh{}); });
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  // WidgetWithChildrenShortcut makes Ctrl+R act only while focus is inside this view.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (refresh_->isEnabled()) send(DIF::Refresh{});
  });
  auto* bar = widgetRow(8, {});
  bar->layout()->addWidget(refresh_);
  bar->layout()->setContentsMargins(28, 10, 28, 0);
  layout->addWidget(bar);

  auto* page = new ScrollPage(880);
  layout->addWidget(page, 1);
  page->addSection(buildHeader());

  refreshError_ = new Note(Note::Tone::warning, "");
  refreshError_->setObjectName(QStringLiteral("info.refreshError"));
  page->addSection(refreshError_);

  tiles_ = new DeviceStatusTiles(
      [this] { send(DIF::Delegate{DIF::Show{KeyboardSection::configuration}}); });
  page->addSection(tiles_);
  page->addSection(buildUpdateCard());

  // These titles must match the group titles from DeviceInfoPresentation exactly, because
  // renderGroups finds each section by title.
  for (const char* title : {"设备", "当前配置档", "固件"}) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(sectionTitle(title));
    auto* place = new QWidget;
    auto* placeLayout = new QVBoxLayout(place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(place);
    groupPlaces_[title] = placeLayout;
    groupSections_[title] = section;
    page->addSection(section);
  }

  raw_ = new RawDataPanel;
  page->addSection(raw_);

  // Subscribes render() to store changes, and starts the screen task that sends Task. The explicit
  // render() then fills the widgets from the state as it is now.
  observation_ = store_->observe([this] { render(); });
  task_ = new ScreenTask(this, [this] { return store_->send(DIF::Task{}); });
  render();
}

DeviceInfoView::~DeviceInfoView() = default;

void DeviceInfoView::send(DIF::Action action) {
  // Actions are dropped once the store has no state.
  if (store_->isPresent()) store_->send(std::move(action));
}

QWidget* DeviceInfoView::buildHeader() {
  auto* card = new CardBackground(kCardRadius, 0);
  card->contentLayout()->setSpacing(0);

  preview_ = new PreviewBackdrop;
  // The preview starts with an empty layout; renderHeader gives it the model's layout once a
  // catalog model is known.
  keyboard_ = new LitKeyboard(KeyboardLayout("", std::vector<KeyCap>{}), {});
  keyboard_->setObjectName(QStringLiteral("info.preview"));
  auto* inset = new QVBoxLayout(preview_);
  inset->setContentsMargins(40, 18, 40, 18);
  inset->addWidget(keyboard_);
  card->addContent(preview_);

  auto* titleRow = new QWidget;
  auto* row = new QHBoxLayout(titleRow);
  row->setContentsMargins(18, 14, 18, 14);
  row->setSpacing(14);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  title_ = new ThemeLabel(QString(), TextStyle::title2);
  title_->setTextStyle(TextStyle::title2, QFont::Bold);
  title_->setObjectName(QStringLiteral("info.title"));
  subtitle_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
  subtitle_->setObjectName(QStringLiteral("info.subtitle"));
  // The Ignored horizontal policy stops a long subtitle from widening the card; the full text is
  // also set as its tooltip.
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  row->addSpacing(12);
  connection_ = new Badge("", Badge::Tone::success);
  connection_->setObjectName(QStringLiteral("info.connectionBadge"));
  mode_ = new Badge("", Badge::Tone::neutral, "cable.connector");
  mode_->setObjectName(QStringLiteral("info.modeBadge"));
  row->addWidget(connection_, 0, Qt::AlignVCenter);
  row->addWidget(mode_, 0, Qt::AlignVCenter);
  card->addContent(titleRow);
  return card;
}

QWidget* DeviceInfoView::buildUpdateCard() {
  updateCard_ = new CardBackground(kCardRadius, 14);
  updateCard_->setObjectName(QStringLiteral("info.updateCard"));
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(new IconTile("arrow.down.circle.fill", ViewColor(Theme::accent),
                              ViewColor(Theme::accentSoft), 36),
                 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  updateHeadline_ = new ThemeLabel(QString(), TextStyle::headline);
  updateDetail_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
  updateDetail_->setWordWrap(true);
  texts->addWidget(updateHeadline_);
  texts->addWidget(updateDetail_);
  row->addLayout(texts, 1);
  row->addSpacing(8);
  goFirmware_ = new ThemeButton("", ThemeButton::Style::prominent);
  goFirmware_->setSymbol("chevron.right", true);
  goFirmware_->setObjectName(QStringLiteral("info.goFirmware"));
  connect(goFirmware_, &QPushButton::clicked, this,
          [this] { send(DIF::Delegate{DIF::Show{KeyboardSection::firmware}}); });
  row->addWidget(goFirmware_, 0, Qt::AlignVCenter);
  updateCard_->contentLayout()->addLayout(row);
  return updateCard_;
}

void DeviceInfoView::render() {
  if (!store_->isPresent()) return;
  const DIF::State& state = store_->state();
  // Refresh is allowed only while connected and while no vendor read is running.
  refresh_->setEnabled(state.isConnected && !state.vendor.isLoading());
  renderHeader(state);

  refreshError_->setVisible(state.refreshError.has_value());
  if (state.refreshError) refreshError_->setText("刷新失败：" + *state.refreshError);

  // The tiles are hidden for unknown models but still rendered, so they are up to date if a model
  // appears.
  tiles_->setVisible(state.model() != nullptr);
  tiles_->render(state);

  const auto card = DIP::updateCard(state);
  updateCard_->setVisible(card.has_value());
  if (card) {
    updateHeadline_->setText(card->headline);
    updateDetail_->setText(card->detail);
    goFirmware_->setTitle(card->buttonTitle);
  }

  renderGroups(state);
  raw_->render(state);
}

void DeviceInfoView::renderHeader(const DIF::State& state) {
  const DIP::Header header = DIP::header(state, timeOfDay(state.lastUpdated));
  preview_->setVisible(header.showsPreview);
  // layoutProduct_ remembers the product ID whose layout is loaded, so the layout is set again
  // only when the product changes, not on every render.
  if (const KeyboardModel* model = state.model();
      model != nullptr && layoutProduct_ != state.keyboard.id.productID) {
    layoutProduct_ = state.keyboard.id.productID;
    keyboard_->setKeyboardLayout(model->layout);
  }
  keyboard_->setLighting(header.lighting);
  title_->setText(header.title);
  subtitle_->setText(header.subtitle);
  subtitle_->setToolTip(plainToolTip(header.subtitle));
  connection_->setText(header.connectionText);
  connection_->setTone(header.connectionTone);
  connection_->setSystemImage(header.connectionSymbol);
  mode_->setText(header.modeText);
}

void DeviceInfoView::renderGroups(const DIF::State& state) {
  std::map<std::string, DIP::DetailGroup> shown;
  // Keyed by title so each fixed section can look up its group; titles missing from the result
  // hide their section.
  for (auto& group : DIP::detailGroups(state)) shown.emplace(group.title, std::move(group));
  for (const auto& [title, place] : groupPlaces_) {
    const auto found = shown.find(title);
    groupSections_[title]->setVisible(found != shown.end());
    if (found == shown.end()) {
      // Dropping the cache entry makes a section that shows again rebuild its rows instead of
      // being skipped as unchanged.
      groups_.erase(title);
      continue;
    }
    // Groups compare by value through the defaulted operator==, so an unchanged group keeps its
    // widgets and skips the rebuild.
    if (const auto old = groups_.find(title);
        old != groups_.end() && old->second == found->second) {
      continue;
    }
    groups_[title] = found->second;
    // The old rows are removed before the new GroupedRows is added, so each place holds one set of
    // rows.
    clearLayout(*place);
    auto* rows = new GroupedRows;
    for (const auto& row : found->second.rows) rows->addRow(detailRow(row));
    place->addWidget(rows);
  }
}

}  // namespace orvane

#include "moc_DeviceInfoView.cpp"
