/*
 * Shows one keyboard's page: a warning band with the banner at the top, and below it the screen of
 * the page's section, built over that section's scoped store. Both the store and the page's
 * custom-firmware switch trigger `render`, which turns the state into a `KeyboardPagePresentation`
 * and changes only what differs from `shown_`. After construction `shown_` always holds a value,
 * which `presentation()` relies on.
 */
#include "OrvaneFeatures/App/Views/KeyboardView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/CustomFirmwareView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DeviceInfo/Views/DeviceInfoView.hpp"
#include "OrvaneFeatures/Firmware/Views/FirmwareView.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"

namespace orvane {

namespace {

using KF = KeyboardFeature;

// The banner's band: the warning background across the page.
class Band : public QWidget {
 public:
  // Stretches on both sides centre the content across the band's width, with 8 points of margin
  // all round.
  explicit Band(QWidget* content) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addStretch(1);
    layout->addWidget(content);
    layout->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is resolved against this widget each time it paints.
    painter.fillRect(rect(), qColor(ViewColor(Theme::warningSoft), this));
  }
};

}  // namespace

KeyboardView::KeyboardView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      layout_(new QVBoxLayout(this)),
      banner_(
          new SymbolLabel("", "cable.connector.slash", TextStyle::callout, ViewColor::primary())) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  banner_->setObjectName(QStringLiteral("detail.disconnected"));
  banner_->setSymbolColor(ViewColor(Theme::warning));
  auto* band = new Band(banner_);
  // The band's constructor takes no parent, so it is given this view here; the banner reaches the
  // band through the band's layout.
  band->setParent(this);
  layout_->addWidget(band);

  observation_ = store_->observe([this] { render(); });
  // The switch offers the custom-firmware section without an action.
  settingObservation_ =
      followSetting(store_->state().customFirmwareEnabled, this, [this] { render(); });
  // The first call always fills `shown_`: the early return in `render` needs an earlier page, and
  // an empty optional never equals a page.
  render();
}

KeyboardView::~KeyboardView() = default;

void KeyboardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(ViewColor(Theme::background), this));
}

void KeyboardView::render() {
  // A page that has been replaced keeps its last look until it goes.
  if (!store_->isPresent() && shown_) return;
  KeyboardPagePresentation page = KeyboardPagePresentation::make(store_->state());
  // An unchanged page does no work and emits no signal.
  if (shown_ == page) return;

  // The banner's parent is the band, so the whole warning strip shows or hides together.
  banner_->parentWidget()->setVisible(page.banner.has_value());
  if (page.banner) banner_->setText(*page.banner);

  // The screen is built on the first render and again only when the section changes; other changes
  // are left to the screen's own store.
  if (!shown_ || shown_->section != page.section) {
    if (screen_ != nullptr) {
      // Hidden and out of the tree now, so that its work ends at once;
      // deleted once the event that led here (a click in it, perhaps) is
      // done.
      layout_->removeWidget(screen_);
      screen_->hide();
      screen_->setParent(nullptr);
      screen_->deleteLater();
    }
    screen_ = makeScreen(page.section);
    layout_->addWidget(screen_, 1);
  }
  // Compared before `shown_` is overwritten.
  const bool titleChanged =
      !shown_ || shown_->title != page.title || shown_->subtitle != page.subtitle;
  shown_ = std::move(page);
  // Emitted after `shown_` is updated, so a listener that calls `presentation()` reads the new
  // title.
  if (titleChanged) Q_EMIT presentationChanged();
}

QWidget* KeyboardView::makeScreen(KeyboardSection section) {
  switch (section) {
    case KeyboardSection::info:
      return new DeviceInfoView(store_->scope<&KF::State::info, KF::Info>(), this);
    case KeyboardSection::configuration:
      return new ConfigurationView(store_->scope<&KF::State::configuration, KF::Configuration>(),
                                   this);
    case KeyboardSection::keyTest:
      return new KeyTestView(store_->scope<&KF::State::keyTest, KF::KeyTest>(), this);
    case KeyboardSection::firmware:
      return new FirmwareView(store_->scope<&KF::State::firmware, KF::Firmware>(), this);
    case KeyboardSection::customFirmware:
      return new CustomFirmwareView(store_->scope<&KF::State::customFirmware, KF::CustomFirmware>(),
                                    this);
  }
  // Reached only for a value outside the enumerators; such a value gets the info screen.
  return new DeviceInfoView(store_->scope<&KF::State::info, KF::Info>(), this);
}

}  // namespace orvane

#include "moc_KeyboardView.cpp"
