/*
 * Builds the row of overview tiles from DeviceInfoFeature's state. render skips all work unless
 * the keyboard model pointer or the vendor Loadable differs from what it saw last; otherwise
 * rebuild clears the grid and creates every tile again instead of updating it. Each value that
 * depends on the vendor read passes through vendorValue, which wraps it in a LoadableView fed with
 * the whole Loadable, so the read's state drives that view. The tiles fill row 0 with equal
 * stretch, and any columns after them, up to column 3, get their stretch set back to zero.
 */
#include "OrvaneFeatures/DeviceInfo/Views/DeviceStatusTiles.hpp"

#include <QGridLayout>

#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Dot.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/RingGauge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StatTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ValueLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/WidgetRow.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoPresentation.hpp"
#include "OrvanePresentation/AutomationText.hpp"

namespace orvane {

namespace {

namespace DIP = DeviceInfoPresentation;

// A value that follows the vendor read: one accessible element with the
// tile's identifier and spoken label.
LoadableView* vendorValue(const Loadable<VendorSnapshot>& vendor, QWidget* loaded, const char* id,
                          const std::string& label) {
  // A caller with no snapshot passes null for `loaded`, so an empty QWidget stands in and the
  // LoadableView always has a child.
  auto* value = new LoadableView(loaded ? loaded : new QWidget);
  value->show<VendorSnapshot>(vendor, nullptr);
  // The sleep tile passes a null id and an empty label, so its value keeps no object name or
  // accessible name.
  if (id != nullptr) {
    value->setObjectName(QString::fromLatin1(id));
    value->setAccessibleName(qText(label));
  }
  return value;
}

// Example: a snapshot with battery percent 73 gives a ring filled to 0.73, danger-coloured if
// isBatteryLow(73) holds and success-coloured otherwise, next to the number "73 %".
StatTile* batteryTile(const Loadable<VendorSnapshot>& vendor) {
  const VendorSnapshot* snapshot = vendor.value();
  QWidget* loaded = nullptr;
  QWidget* footer = nullptr;
  // Three cases: a snapshot with a battery gives the ring and number, a snapshot without one gives
  // an em dash, and no snapshot leaves `loaded` null for vendorValue to fill.
  if (snapshot != nullptr && snapshot->battery) {
    const int percent = snapshot->battery->percent;
    auto* ring = new RingGauge(
        percent / 100.0,
        DIP::isBatteryLow(percent) ? ViewColor(Theme::danger) : ViewColor(Theme::success), 4);
    ring->setObjectName(QStringLiteral("info.battery.ring"));
    ring->setFixedSize(40, 40);
    auto* number = new ValueLabel(std::to_string(percent), " %");
    number->setValueStyle(TextStyle::title, QFont::Bold);
    loaded = widgetRow(12, {ring, number});
    // The footer appears only when batteryFooter returns text; otherwise the tile gets a null
    // footer.
    if (const auto text = DIP::batteryFooter(*snapshot)) {
      auto* label =
          new SymbolLabel(text->text, *text->symbol, TextStyle::caption,
                          text->isSuccess ? ViewColor(Theme::success) : ViewColor::secondary());
      footer = label;
    }
  } else if (snapshot != nullptr) {
    loaded = new ThemeLabel(QStringLiteral("—"), TextStyle::title2, ViewColor::secondary());
  }
  return new StatTile("电量", DIP::batterySymbol(vendor),
                      vendorValue(vendor, loaded, "info.battery", DIP::batteryLabel(vendor)),
                      footer);
}

}  // namespace

DeviceStatusTiles::DeviceStatusTiles(std::function<void()> onShowConfiguration, QWidget* parent)
    : QWidget(parent),
      onShowConfiguration_(std::move(onShowConfiguration)),
      grid_(new QGridLayout(this)) {
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(12);
  grid_->setVerticalSpacing(12);
}

void DeviceStatusTiles::render(const DeviceInfoFeature::State& state) {
  // With no model the call returns early and the grid keeps whatever it showed before.
  const KeyboardModel* model = state.model();
  if (model == nullptr) return;
  // The model is compared by pointer and the read by value. vendor_ starts empty, so the first
  // render with a model always rebuilds.
  if (model == model_ && vendor_ && *vendor_ == state.vendor) return;
  model_ = model;
  vendor_ = state.vendor;
  rebuild(*model, state.vendor);
}

void DeviceStatusTiles::rebuild(const KeyboardModel& model,
                                const Loadable<VendorSnapshot>& vendor) {
  // Every widget from the previous build is removed; nothing is reused between builds.
  clearLayout(*grid_);
  const VendorSnapshot* snapshot = vendor.value();
  std::vector<StatTile*> tiles;

  // Wireless models get the battery tile, and wired ones get a fixed "USB" power tile in the same
  // first column.
  if (model.isWireless) {
    tiles.push_back(batteryTile(vendor));
  } else {
    auto* value = StatTile::valueLabel("USB");
    value->setObjectName(QStringLiteral("info.power"));
    tiles.push_back(new StatTile("供电", "cable.connector", value,
                                 StatTile::footerLabel("有线键盘，没有电池")));
  }

  // Active profile, with the way to the profile editor in every state.
  QWidget* profile = nullptr;
  // The profile value exists only with a snapshot, but the link to the profile editor is built in
  // every state.
  if (snapshot != nullptr) {
    const auto [value, suffix] = DIP::profileValue(*snapshot, model);
    profile = new ValueLabel(value, suffix);
  }
  auto* link = new ThemeButton("在「灯光与配置档」中切换", ThemeButton::Style::link);
  link->setControlSize(ThemeButton::Size::small);
  link->setObjectName(QStringLiteral("info.showConfiguration"));
  // The callback is tested at click time, so an empty std::function from the constructor makes the
  // link do nothing.
  connect(link, &QPushButton::clicked, this, [this] {
    if (onShowConfiguration_) onShowConfiguration_();
  });
  tiles.push_back(new StatTile(
      "配置档", "square.stack.3d.down.right",
      vendorValue(vendor, profile, "info.activeProfile", DIP::profileLabel(vendor, model)),
      widgetRow(0, {link})));

  if (model.hasLighting()) {
    QWidget* effect = snapshot ? StatTile::valueLabel(DIP::effectName(*snapshot, model)) : nullptr;
    QWidget* footer = nullptr;
    if (snapshot != nullptr) {
      // A missing active-profile block falls back to a default ProfileConfig, so the colour dot
      // and footer are still filled from default values.
      const ProfileConfig block =
          snapshot->configuration.profile(snapshot->configuration.activeProfile)
              .value_or(ProfileConfig{});
      auto* text = StatTile::footerLabel(DIP::lightingFooter(*snapshot, model));
      text->setWordWrap(false);
      // RGB models get a colour dot next to the footer text. A profile with random colour passes
      // nullopt instead of a colour.
      if (model.hasRGB()) {
        // The profile's colour, or the circle of hues for random colours.
        auto* dot = new Dot(ViewColor(Theme::border), 10);
        dot->setLightingColor(block.randomColor() ? std::nullopt
                                                  : std::optional<LEDColor>(block.color()));
        footer = widgetRow(5, {dot, text});
      } else {
        footer = text;
      }
    }
    tiles.push_back(new StatTile(
        "灯效", "lightbulb.led",
        vendorValue(vendor, effect, "info.effect", DIP::effectLabel(vendor, model)), footer));
  } else {
    auto* value = StatTile::valueLabel("无背光");
    value->setObjectName(QStringLiteral("info.effect"));
    tiles.push_back(new StatTile("灯效", "lightbulb.slash", value,
                                 StatTile::footerLabel("该型号没有可调灯光")));
  }

  // Lighting always adds one tile (with or without backlight) and sleep is optional, so the row
  // holds three or four tiles.
  if (model.hasSleepSettings) {
    QWidget* sleep = nullptr;
    QWidget* footer = nullptr;
    if (snapshot != nullptr) {
      const ProfileConfig block =
          snapshot->configuration.profile(snapshot->configuration.activeProfile)
              .value_or(ProfileConfig{});
      sleep = StatTile::valueLabel(AutomationText::sleepText(block.sleepSeconds()));
      footer = StatTile::footerLabel("深度休眠 " +
                                     AutomationText::deepSleepText(block.deepSleepMinutes()));
    }
    tiles.push_back(
        new StatTile("休眠", "moon.zzz", vendorValue(vendor, sleep, nullptr, {}), footer));
  }

  // Example: a wired model without sleep settings gives three tiles in columns 0–2 with stretch 1
  // each, and the next loop sets column 3 back to stretch 0, in case an earlier four-tile build
  // had set it.
  for (int column = 0; column < static_cast<int>(tiles.size()); ++column) {
    grid_->addWidget(tiles[column], 0, column);
    grid_->setColumnStretch(column, 1);
  }
  for (int column = static_cast<int>(tiles.size()); column < 4; ++column) {
    grid_->setColumnStretch(column, 0);
  }
}

}  // namespace orvane

#include "moc_DeviceStatusTiles.cpp"
