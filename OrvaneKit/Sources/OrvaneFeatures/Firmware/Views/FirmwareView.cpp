/*
 * Builds the firmware screen's widgets once, in the constructor, then refreshes them from the
 * store's state on every observed change. Each gesture becomes one action through send, which
 * drops actions once the store has no state. render updates the toolbar button, the version header
 * and the unsupported card, then the steps, package section and flash card (only for a supported
 * model), then the file panel and the alert. The file panel opens when state.isImporting turns
 * true and closes when it turns false; its finished handler reports the choice and then resets
 * isImporting itself. The official link opens only addresses that pass both FP::openableAddress
 * and a strict https check.
 */
#include "OrvaneFeatures/Firmware/Views/FirmwareView.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColumnLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/LoadableView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/StepIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Firmware/FirmwarePresentation.hpp"
#include "OrvaneFeatures/Firmware/Views/FirmwareFlashCard.hpp"
#include "OrvaneFeatures/Firmware/Views/FirmwarePackageSection.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {

namespace {

namespace FP = FirmwarePresentation;
using FF = FirmwareFeature;

// The official updaters, then any file: whether a file is a usable package
// is the package loader's to say.
const QStringList& packageFilters() {
  // Built once and shared by every panel; QFileDialog selects the first filter by default, so the
  // updater filter is the one shown first.
  static const QStringList filters{QStringLiteral("官方升级程序 (*.exe)"),
                                   QStringLiteral("所有文件 (*)")};
  return filters;
}

// An address the desktop may open: https with a host, nothing else.
std::optional<QUrl> openableUrl(const std::string& address) {
  if (!FP::openableAddress(address)) return std::nullopt;
  const QUrl url(qText(address), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
    return std::nullopt;
  }
  return url;
}

}  // namespace

// The order matters: every widget render touches is created before the observation is made and
// before render first runs.
FirmwareView::FirmwareView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = columnLayout(this, 0);

  toolbarImport_ = new ThemeButton("选择本地升级包…", ThemeButton::Style::bordered);
  toolbarImport_->setSymbol("folder");
  toolbarImport_->setToolTip(plainToolTip("选择从 ORVANE 官网下载的升级包（.exe）"));
  toolbarImport_->setObjectName(QStringLiteral("firmware.toolbar.import"));
  // The toolbar button and the header's import button send the same action; render enables each
  // with its own rule (canImportFromToolbar and canImport).
  connect(toolbarImport_, &QPushButton::clicked, this, [this] { send(FF::ImportTapped{}); });
  auto* bar = new QWidget;
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(28, 10, 28, 0);
  barLayout->addStretch(1);
  barLayout->addWidget(toolbarImport_);
  layout->addWidget(bar);

  auto* page = new ScrollPage(880);
  layout->addWidget(page, 1);
  page->addSection(buildHeader());
  page->addSection(buildUnsupportedCard());

  sections_ = new QWidget;
  auto* sectionLayout = columnLayout(sections_, 16);
  auto* stepsCard = new CardBackground(14, 14);
  // Starts at step 0; render moves it to FP::currentStep whenever the model is supported.
  steps_ = new StepIndicator({FP::kStepTitles.begin(), FP::kStepTitles.end()}, 0);
  steps_->setObjectName(QStringLiteral("firmware.steps"));
  stepsCard->addContent(steps_);
  sectionLayout->addWidget(stepsCard);
  package_ = new FirmwarePackageSection;
  sectionLayout->addWidget(package_);
  flash_ = new FirmwareFlashCard([this] { send(FF::FlashTapped{}); });
  sectionLayout->addWidget(flash_);
  page->addSection(sections_);

  // The observation re-renders on every state change while this member lives; the explicit render
  // below fills the widgets before any change arrives.
  observation_ = store_->observe([this] { render(); });
  // The closure sends Task and hands back whatever store_->send returns for it.
  task_ = new ScreenTask(this, [this] { return store_->send(FF::Task{}); });
  render();
}

// The panel's finished handler captures this; disconnect(this) removes every connection between
// the panel and this view.
FirmwareView::~FirmwareView() {
  // The panel belongs to this screen: closing it now sends nothing.
  if (filePanel_) filePanel_->disconnect(this);
}

QFileDialog* FirmwareView::filePanel() const { return filePanel_; }

void FirmwareView::send(FF::Action action) {
  // When the store has no state left, the action is dropped rather than sent.
  if (store_->isPresent()) store_->send(std::move(action));
}

QWidget* FirmwareView::buildHeader() {
  auto* card = new CardBackground(14, 20);
  card->contentLayout()->setSpacing(16);

  auto* row = new QHBoxLayout;
  row->setSpacing(22);

  auto* currentBlock = new QVBoxLayout;
  currentBlock->setSpacing(2);
  currentBlock->addWidget(
      new ThemeLabel(QStringLiteral("当前固件"), TextStyle::caption, ViewColor::secondary()));
  // Selectable, so the version text can be copied.
  current_ = new ThemeLabel(QString(), TextStyle::title);
  current_->setTextStyle(TextStyle::title, QFont::Bold);
  current_->setSelectable(true);
  current_->setObjectName(QStringLiteral("firmware.current"));
  currentBlock->addWidget(current_);
  row->addLayout(currentBlock);

  row->addWidget(new SymbolView("arrow.right", pixelSize(TextStyle::title3), ViewColor::tertiary()),
                 0, Qt::AlignVCenter);

  auto* latestBlock = new QVBoxLayout;
  latestBlock->setSpacing(2);
  latestBlock->addWidget(new ThemeLabel(QStringLiteral("ORVANE 官方最新"), TextStyle::caption,
                                        ViewColor::secondary()));
  latestValue_ = new ThemeLabel(QString(), TextStyle::title);
  // latestValue_ is the content shown once state.latest has loaded; renderHeader restyles it for
  // each result.
  latest_ = new LoadableView(latestValue_);
  latest_->setObjectName(QStringLiteral("firmware.latest"));
  latestBlock->addWidget(latest_);
  row->addLayout(latestBlock);

  caption_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
  caption_->setWordWrap(true);
  caption_->setMaximumWidth(260);
  // Stretched up to its width, so that a long package name does not wrap
  // the caption into a narrow column.
  row->addWidget(caption_, 1, Qt::AlignVCenter);
  row->addStretch(1);
  row->addSpacing(8);
  // Created empty; renderHeader sets its text and tone, or hides it when there is no verdict.
  badge_ = new Badge("", Badge::Tone::success);
  badge_->setObjectName(QStringLiteral("firmware.badge"));
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  card->contentLayout()->addLayout(row);

  // Hidden by renderHeader for a model that cannot be flashed, together with the card below.
  buttonRow_ = new QWidget;
  auto* buttons = new QHBoxLayout(buttonRow_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(10);
  download_ = new ThemeButton("下载并校验云端升级包", ThemeButton::Style::prominent);
  download_->setSymbol("icloud.and.arrow.down");
  download_->setObjectName(QStringLiteral("firmware.download"));
  connect(download_, &QPushButton::clicked, this, [this] { send(FF::DownloadTapped{}); });
  import_ = new ThemeButton("选择本地升级包…", ThemeButton::Style::bordered);
  import_->setSymbol("folder");
  import_->setObjectName(QStringLiteral("firmware.import"));
  connect(import_, &QPushButton::clicked, this, [this] { send(FF::ImportTapped{}); });
  buttons->addWidget(download_);
  buttons->addWidget(import_);
  buttons->addStretch(1);
  card->addContent(buttonRow_);
  return card;
}

QWidget* FirmwareView::buildUnsupportedCard() {
  // Hidden unless the state gives an unsupported reason.
  unsupported_ = new CardBackground(14, 16);
  unsupported_->setObjectName(QStringLiteral("firmware.unsupportedCard"));
  auto* content = unsupported_->contentLayout();
  content->setSpacing(10);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new IconTile("exclamationmark.shield", ViewColor(Theme::accent),
                              ViewColor(Theme::accentSoft), 36),
                 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new ThemeLabel(QStringLiteral("本工具不能刷写这个型号"), TextStyle::headline));
  family_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
  family_->setObjectName(QStringLiteral("firmware.family"));
  texts->addWidget(family_);
  top->addLayout(texts, 1);
  content->addLayout(top);

  reason_ = new ThemeLabel(QString(), TextStyle::callout);
  reason_->setWordWrap(true);
  reason_->setObjectName(QStringLiteral("firmware.unsupported"));
  content->addWidget(reason_);

  // The official release appears either as this link button or as the selectable text below;
  // renderUnsupported shows at most one of them.
  officialLink_ = new ThemeButton("", ThemeButton::Style::link);
  officialLink_->setSymbol("arrow.down.circle");
  officialLink_->setObjectName(QStringLiteral("firmware.officialLink"));
  connect(officialLink_, &QPushButton::clicked, this, &FirmwareView::openOfficialLink);
  officialText_ = new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary());
  officialText_->setWordWrap(true);
  officialText_->setSelectable(true);
  content->addWidget(officialLink_, 0, Qt::AlignLeft);
  content->addWidget(officialText_);
  return unsupported_;
}

void FirmwareView::openOfficialLink() {
  // officialAddress_ holds whatever the last render stored, so it is checked again at click time;
  // an address that fails openableUrl does nothing.
  if (!officialAddress_) return;
  if (const auto url = openableUrl(*officialAddress_)) QDesktopServices::openUrl(*url);
}

void FirmwareView::render() {
  // Without state the widgets keep their last contents.
  if (!store_->isPresent()) return;
  const FF::State& state = store_->state();
  const bool unsupported = state.unsupportedReason().has_value();
  toolbarImport_->setEnabled(FP::canImportFromToolbar(state));
  renderHeader(state);
  renderUnsupported(state);
  // For an unsupported model the steps, package and flash card are hidden and not rendered, so
  // they keep what they last showed.
  sections_->setVisible(!unsupported);
  if (!unsupported) {
    steps_->setCurrent(FP::currentStep(state));
    package_->render(state);
    flash_->render(state);
  }
  // The file panel and the alert follow the state whether or not the model is supported.
  renderFilePanel(state);
  alert_.present(this, state.alert, [this](auto outcome) { send(FF::Alert{std::move(outcome)}); });
}

void FirmwareView::renderHeader(const FF::State& state) {
  current_->setText(FP::currentVersion(state));
  // The lambda runs only on a loaded value. A loaded "no release" shows a note in body style; each
  // branch sets style and colour because the same label switches between both looks.
  latest_->show<std::optional<FirmwareRelease>>(
      state.latest, [&](const std::optional<FirmwareRelease>& loaded) {
        if (loaded) {
          latestValue_->setTextStyle(TextStyle::title, QFont::Bold);
          latestValue_->setColor(ViewColor(Theme::accent));
          latestValue_->setText(loaded->versionName());
        } else {
          latestValue_->setTextStyle(TextStyle::body);
          latestValue_->setColor(ViewColor::secondary());
          latestValue_->setText(std::string_view("目录中没有该型号的固件"));
        }
      });
  // The accessible name comes from FP::latestLabel, whatever the LoadableView shows.
  latest_->setAccessibleName(qText(FP::latestLabel(state)));
  const auto caption = FP::releaseCaption(state);
  caption_->setVisible(caption.has_value());
  if (caption) caption_->setText(*caption);
  const auto badge = FP::releaseBadge(state);
  badge_->setVisible(badge.has_value());
  if (badge) {
    badge_->setText(badge->first);
    badge_->setTone(badge->second);
  }
  buttonRow_->setVisible(!state.unsupportedReason().has_value());
  // Enabled independently: the row may be visible with either button disabled.
  download_->setEnabled(FP::canDownload(state));
  import_->setEnabled(FP::canImport(state));
}

void FirmwareView::renderUnsupported(const FF::State& state) {
  const auto reason = state.unsupportedReason();
  unsupported_->setVisible(reason.has_value());
  if (!reason) return;
  // A missing family line leaves the label empty.
  family_->setText(FP::familyLine(state).value_or(""));
  reason_->setText(*reason);
  const auto title = FP::officialLinkTitle(state);
  const FirmwareRelease* release = FP::shownRelease(state);
  // Reset to none when no release is shown, so a click cannot open an address from an earlier
  // state.
  officialAddress_ = release ? std::optional(release->downloadURL()) : std::nullopt;
  const bool opens = officialAddress_ && openableUrl(*officialAddress_).has_value();
  // With no title neither widget shows; with a title exactly one does.
  officialLink_->setVisible(title && opens);
  officialText_->setVisible(title && !opens);
  // The identifier goes with whichever of the two stands.
  officialLink_->setObjectName(opens ? QStringLiteral("firmware.officialLink") : QString());
  officialText_->setObjectName(opens ? QString() : QStringLiteral("firmware.officialLink"));
  if (title && opens) {
    officialLink_->setTitle(*title);
    officialLink_->setToolTip(plainToolTip(*officialAddress_));
  } else if (title) {
    // Not an address the desktop should open: shown, never followed.
    officialText_->setText(*title + "\n" + *officialAddress_);
  }
}

void FirmwareView::renderFilePanel(const FF::State& state) {
  // Only the two transitions act: while isImporting stays true and a panel exists, nothing
  // happens, so repeated renders never open a second panel.
  if (state.isImporting && !filePanel_) {
    auto* panel = new FilePanel(this, QStringLiteral("选择本地升级包"), QFileDialog::AcceptOpen);
    // The panel deletes itself after closing; filePanel_ is a QPointer and becomes null once the
    // panel is destroyed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters(packageFilters());
    panel->setObjectName(QStringLiteral("firmware.filePanel"));
    // A cancelled or empty choice sends only the reset of isImporting; an accepted one sends
    // LocalFileSelected first, then the reset. ExistingFile mode gives at most one path.
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
      filePanel_ = nullptr;
      const QStringList chosen = panel->selectedFiles();
      if (result == QDialog::Accepted && !chosen.isEmpty()) {
        send(FF::LocalFileSelected{std::filesystem::path(chosen.front().toStdString())});
      }
      send(BindingAction<FF::State>::set(&FF::State::isImporting, false));
    });
    filePanel_ = panel;
    // open() returns at once; the result arrives only through finished.
    panel->open();
  } else if (!state.isImporting && filePanel_) {
    // Closed by the state, not by the user: nothing to report.
    filePanel_->disconnect(this);
    filePanel_->close();
    filePanel_ = nullptr;
  }
}

}  // namespace orvane

#include "moc_FirmwareView.cpp"
