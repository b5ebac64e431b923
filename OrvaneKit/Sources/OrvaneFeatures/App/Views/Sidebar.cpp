/*
 * Builds the left column once: the device card, a header, one row per keyboard section and two
 * footer buttons. On each store change `render` updates the card, starts following the
 * custom-firmware switch of any new page, and then shows, enables and highlights the rows from a
 * `SidebarPresentation`. It skips that step when the result equals the last one shown. A click on
 * a section row sends a binding action and leaves moving the highlight to the state.
 */
#include "OrvaneFeatures/App/Views/Sidebar.hpp"

#include <algorithm>

#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/App/Views/DeviceCard.hpp"
#include "OrvaneFeatures/App/Views/SidebarRow.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"

namespace orvane {

namespace {

using KF = KeyboardFeature;

}  // namespace

Sidebar::Sidebar(std::shared_ptr<Store> store, std::function<void()> onOpenDiagnostics,
                 std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), card_(new DeviceCard(store_, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* cardPlace = new QVBoxLayout;
  cardPlace->setContentsMargins(10, 12, 10, 8);
  cardPlace->addWidget(card_);
  layout->addLayout(cardPlace);

  auto* header =
      new ThemeLabel(QStringLiteral("设备"), TextStyle::caption, ViewColor::secondary(), this);
  header->setTextStyle(TextStyle::caption, QFont::DemiBold);
  header->setContentsMargins(18, 8, 18, 4);
  header->setAccessibleDescription(QStringLiteral("标题"));
  layout->addWidget(header);

  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(10, 0, 10, 0);
  rows->setSpacing(2);
  // A row is made for every section up front and kept in `rows_`; `render` only decides which are
  // visible.
  for (KeyboardSection section : kAllKeyboardSections) {
    auto* row =
        new SidebarRow(title(section), systemImage(section), ViewColor(Theme::accent), this);
    row->setObjectName(QStringLiteral("section.") + qText(rawValue(section)));
    if (isExperimental(section)) row->setBadge(std::string("实验"));
    // The section is captured by value, so each row sends its own.
    connect(row, &QAbstractButton::clicked, this, [this, section] { choose(section); });
    rows->addWidget(row);
    rows_[section] = row;
  }
  layout->addLayout(rows);
  layout->addStretch(1);

  auto* footer = new QVBoxLayout;
  footer->setContentsMargins(10, 0, 10, 12);
  footer->setSpacing(2);
  footer->addWidget(new Divider(this));
  footer->addSpacing(6);
  struct Button {
    const char* title;
    const char* symbol;
    const char* id;
    std::function<void()> call;
  };
  for (auto& button :
       {Button{"诊断与日志", "stethoscope", "sidebar.diagnostics", onOpenDiagnostics},
        Button{"设置", "gearshape", "sidebar.settings", onOpenSettings}}) {
    auto* row = new SidebarRow(button.title, button.symbol, ViewColor::primary(), this);
    row->setObjectName(QString::fromUtf8(button.id));
    // The callback is copied into the slot; an empty one makes the click do nothing.
    connect(row, &QAbstractButton::clicked, this, [call = button.call] {
      if (call) call();
    });
    footer->addWidget(row);
  }
  layout->addLayout(footer);

  observation_ = store_->observe([this] { render(); });
  render();
}

void Sidebar::paintEvent(QPaintEvent*) {
  // A shade darker than the page beside it, with a hairline between the two.
  QPainter painter(this);
  painter.fillRect(rect(), qColor(ViewColor(Theme::subtleFill), this));
  painter.fillRect(QRect(width() - 1, 0, 1, height()), qColor(ViewColor(Theme::border), this));
}

void Sidebar::render() {
  // Without a store the sidebar keeps its last look.
  if (!store_->isPresent()) return;
  const AppFeature::State& state = store_->state();
  // Runs before the equality check below, so the card updates even when the rows need no change.
  card_->render();

  // A new page comes with its switch: follow that one from now on.
  if (state.detail.instance() != followedPage_) {
    // Assigning a new observation replaces the old one; without a page an empty one is stored.
    followedPage_ = state.detail.instance();
    settingObservation_ = state.detail ? followSetting(state.detail->customFirmwareEnabled, this,
                                                       [this] { render(); })
                                       : SharedSetting::Observation();
  }

  SidebarPresentation sidebar = SidebarPresentation::make(state);
  if (shown_ == sidebar) return;
  for (auto& [section, row] : rows_) {
    // A row is visible only if the presentation lists its section; the sections of the rows that
    // are not listed stay built but hidden.
    const bool listed =
        std::find(sidebar.rows.begin(), sidebar.rows.end(), section) != sidebar.rows.end();
    row->setVisible(listed);
    row->setEnabled(sidebar.isEnabled);
    row->setSelected(sidebar.selection == section);
  }
  shown_ = std::move(sidebar);
}

void Sidebar::choose(KeyboardSection section) {
  // Clicks are ignored while no page is shown.
  if (!store_->isPresent() || !store_->state().detail) return;
  // The highlight moves when the state does.
  store_->send(AppFeature::Detail{BindingAction<KF::State>::set(&KF::State::section, section)});
  // Puts the clicked row back to what the last presentation says, so the highlight moves only
  // through `render`; every section has a row, so the lookup never inserts.
  if (shown_) rows_[section]->setSelected(shown_->selection == section);
}

}  // namespace orvane

#include "moc_Sidebar.cpp"
