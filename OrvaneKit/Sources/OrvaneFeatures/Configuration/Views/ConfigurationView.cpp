/*
 * Builds the configuration screen and keeps it in step with the feature store. The constructor
 * lays out a toolbar, the banner and a stack of three pages (loading, failed, loaded), and turns
 * each child widget's signal into a ConfigurationFeature action sent to the store. render runs
 * once at construction and again on every observed store change. It picks the page from the
 * configuration's load state, pushes each section's presentation, presents alerts and opens the
 * import or export file panel when the state asks for one. The panels report back through actions
 * and clear their state flags when they close.
 */
#include "OrvaneFeatures/Configuration/Views/ConfigurationView.hpp"

#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/Configuration/Views/BannerView.hpp"
#include "OrvaneFeatures/Configuration/Views/DetailsView.hpp"
#include "OrvaneFeatures/Configuration/Views/LightingEditor.hpp"
#include "OrvaneFeatures/Configuration/Views/PowerEditor.hpp"
#include "OrvaneFeatures/Configuration/Views/PresetDocument.hpp"
#include "OrvaneFeatures/Configuration/Views/PresetLibraryView.hpp"
#include "OrvaneFeatures/Configuration/Views/ProfileTabsView.hpp"
#include "OrvaneFeatures/Configuration/Views/SaveBar.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {
namespace {

using Feature = ConfigurationFeature;
using State = Feature::State;

std::filesystem::path localPath(const QString& file) {
  // QFile::encodeName gives the file name in the local 8-bit file-system encoding, so non-ASCII
  // names reach std::filesystem intact.
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

QString presetFilter() {
  // Produces "ORVANE 预设 (*.<extension>)" from the preset file extension.
  return QStringLiteral("ORVANE 预设 (*.") + qText(ProfilePreset::fileExtension) +
         QStringLiteral(")");
}

// A column centred in the space it gets.
QWidget* centred(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(28, 20, 28, 20);
  layout->setSpacing(spacing);
  // Equal stretches above and below centre the column vertically, and each widget is centred
  // horizontally.
  layout->addStretch(1);
  for (auto* widget : widgets) layout->addWidget(widget, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return box;
}

// The model whose profile fields the keyboard offers; none outside the
// catalog.
const KeyboardModel* modelOf(const State& state) { return state.keyboard.modelRow(); }

bool offersPresets(const State& state) {
  const KeyboardModel* model = modelOf(state);
  // Presets need a catalog model with at least one supported field. An unknown keyboard gets no
  // preset section, even though render keeps its import button enabled.
  return model != nullptr && !model->supportedFields().empty();
}

}  // namespace

ConfigurationView::ConfigurationView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      import_(new ThemeButton("导入预设", ThemeButton::Style::bordered)),
      reload_(new ThemeButton("重新读取", ThemeButton::Style::bordered)),
      banner_(new BannerView),
      content_(new QStackedWidget),
      failureMessage_(new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary())),
      retry_(new ThemeButton("重试", ThemeButton::Style::bordered)),
      page_(new ScrollPage(880)),
      tabs_(new ProfileTabsView),
      lighting_(new LightingEditor),
      power_(new PowerEditor),
      presets_(new PresetLibraryView),
      details_(new DetailsView),
      saveBar_(new SaveBar) {
  // The toolbar: import and re-read, in every load state.
  auto* toolbar = new QWidget;
  toolbar->setObjectName(QStringLiteral("config.toolbar"));
  auto* tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(28, 10, 28, 6);
  tools->setSpacing(8);
  tools->addStretch(1);
  import_->setObjectName(QStringLiteral("config.import"));
  import_->setSymbol(std::string("square.and.arrow.down"));
  import_->setControlSize(ThemeButton::Size::small);
  import_->setToolTip(QStringLiteral("导入 .orvaneprofile 预设文件"));
  reload_->setObjectName(QStringLiteral("config.reload"));
  reload_->setSymbol(std::string("arrow.clockwise"));
  reload_->setControlSize(ThemeButton::Size::small);
  reload_->setToolTip(QStringLiteral("从键盘重新读取配置"));
  tools->addWidget(import_);
  tools->addWidget(reload_);

  // Idle and loading.
  auto* spinner = new ActivityIndicator(24);
  auto* reading = new ThemeLabel(QStringLiteral("正在读取键盘配置…"), TextStyle::callout,
                                 ViewColor::secondary());
  loading_ = centred({spinner, reading}, 10);
  loading_->setObjectName(QStringLiteral("config.loading"));
  loading_->setAccessibleName(QStringLiteral("正在读取键盘配置…"));

  // Failed.
  auto* symbol = new SymbolView("exclamationmark.triangle", 40, ViewColor::secondary());
  auto* title =
      new ThemeLabel(QStringLiteral("无法读取配置"), TextStyle::title3, ViewColor::primary());
  title->setTextStyle(TextStyle::title3, QFont::DemiBold);
  failureMessage_->setObjectName(QStringLiteral("config.failureMessage"));
  failureMessage_->setWordWrap(true);
  failureMessage_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Long failure messages wrap within 480 pixels instead of widening the centred column.
  failureMessage_->setMaximumWidth(480);
  retry_->setObjectName(QStringLiteral("config.retry"));
  failed_ = centred({symbol, title, failureMessage_, retry_}, 10);
  failed_->setObjectName(QStringLiteral("config.failed"));

  // Loaded: the editing column, the save bar below it.
  page_->addSection(tabs_);
  page_->addSection(lighting_);
  page_->addSection(power_);
  page_->addSection(presets_);
  page_->addSection(details_);
  loaded_ = new QWidget;
  auto* loadedLayout = new QVBoxLayout(loaded_);
  loadedLayout->setContentsMargins(0, 0, 0, 0);
  loadedLayout->setSpacing(0);
  // The scroll page takes all spare height, which keeps the save bar pinned beneath it.
  loadedLayout->addWidget(page_, 1);
  loadedLayout->addWidget(saveBar_);

  // render switches pages by pointer, so this order only decides which page shows before the first
  // render.
  content_->addWidget(loading_);
  content_->addWidget(failed_);
  content_->addWidget(loaded_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolbar);
  layout->addWidget(banner_);
  // Only the content stack stretches; the toolbar and banner keep their natural height, and a
  // hidden banner gives up its row.
  layout->addWidget(content_, 1);

  using F = Feature;
  connect(import_, &QPushButton::clicked, this, [this] { send(F::ImportTapped{}); });
  connect(reload_, &QPushButton::clicked, this, [this] { send(F::Refresh{}); });
  connect(retry_, &QPushButton::clicked, this, [this] { send(F::Refresh{}); });
  connect(banner_, &BannerView::dismissRequested, this, [this] { send(F::DismissBanner{}); });
  connect(tabs_, &ProfileTabsView::selectRequested, this,
          [this](int profile) { send(F::SelectProfile{profile}); });
  connect(tabs_, &ProfileTabsView::activateRequested, this,
          [this](int profile) { send(F::ActivateProfile{profile}); });
  connect(lighting_, &LightingEditor::edited, this, [this](const F::Edit& edit) { send(edit); });
  connect(power_, &PowerEditor::edited, this, [this](const F::Edit& edit) { send(edit); });
  connect(presets_, &PresetLibraryView::nameEdited, this, [this](const QString& name) {
    // Each nameEdited writes presetName in the state through a binding action, and the
    // presentation hands it back untrimmed.
    send(BindingAction<State>::set(&State::presetName, name.toStdString()));
  });
  connect(presets_, &PresetLibraryView::saveRequested, this,
          [this] { send(F::SavePresetTapped{}); });
  connect(presets_, &PresetLibraryView::importRequested, this, [this] { send(F::ImportTapped{}); });
  connect(presets_, &PresetLibraryView::loadRequested, this,
          [this](const UUID& id) { send(F::LoadPresetTapped{id}); });
  connect(presets_, &PresetLibraryView::exportRequested, this,
          [this](const UUID& id) { send(F::ExportTapped{id}); });
  connect(presets_, &PresetLibraryView::deleteRequested, this,
          [this](const UUID& id) { send(F::DeletePresetTapped{id}); });
  connect(saveBar_, &SaveBar::saveRequested, this, [this] { send(F::SaveTapped{}); });
  connect(saveBar_, &SaveBar::discardRequested, this, [this] { send(F::DiscardTapped{}); });

  task_ = new ScreenTask(this, [this] { return store_->send(F::Task{}); });
  // render is called on every observed change and once right here, so the screen shows the current
  // state before any change arrives.
  observation_ = store_->observe([this] { render(); });
  render();
}

// Ending the observation stops the store from calling render on this widget once it is being
// destroyed.
ConfigurationView::~ConfigurationView() { observation_.end(); }

void ConfigurationView::send(Feature::Action action) { store_->send(std::move(action)); }

void ConfigurationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Fills the whole widget with the theme background for its current appearance.
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

void ConfigurationView::render() {
  const State& state = store_->state();
  // The toolbar follows what the keyboard can do, in every load state.
  const KeyboardModel* model = modelOf(state);
  import_->setEnabled(model == nullptr || !model->supportedFields().empty());
  // Re-reading needs the same connection and vendor interface as the profile cards.
  reload_->setEnabled(state.isConnected && state.keyboard.hasVendorInterface());

  banner_->setVisible(state.banner.has_value());
  // When the state has no banner, the view is only hidden, so its last message stays set but
  // unseen.
  if (state.banner) banner_->setBanner(state.banner->message, state.banner->isError);

  // A loaded configuration wins over a failure message; with neither, the loading page covers both
  // idle and loading.
  if (state.configuration.value() != nullptr) {
    renderLoaded(state);
    content_->setCurrentWidget(loaded_);
  } else if (const std::string* message = state.configuration.failureMessage()) {
    failureMessage_->setText(*message);
    retry_->setEnabled(state.isConnected);
    content_->setCurrentWidget(failed_);
  } else {
    content_->setCurrentWidget(loading_);
  }

  // The alert's outcome returns to the store as a Feature::Alert action.
  alert_.present(this, state.alert,
                 [this](auto outcome) { send(Feature::Alert{std::move(outcome)}); });
  // The dialog pointers keep each render from opening a second panel while one is up; they are
  // cleared when that panel finishes.
  if (state.isImporting && !importDialog_) openImportPanel();
  if (state.exportingPreset && !exportDialog_) openExportPanel(*state.exportingPreset);
}

void ConfigurationView::renderLoaded(const State& state) {
  tabs_->setPresentation(state.profileTabsPresentation());
  const auto lighting = state.lightingPresentation();
  // A section whose presentation is nullopt is hidden without being updated, so it keeps its old
  // values until it is shown again.
  if (lighting) lighting_->setPresentation(*lighting);
  lighting_->setVisible(lighting.has_value());
  const auto power = state.powerPresentation();
  if (power) power_->setPresentation(*power);
  power_->setVisible(power.has_value());
  const bool presets = offersPresets(state);
  // The preset section is gated by offersPresets rather than by an optional presentation, and its
  // presentation is built only when shown.
  if (presets) presets_->setPresentation(state.presetLibraryPresentation());
  presets_->setVisible(presets);
  const auto details = state.deviceDetailsPresentation();
  if (details) details_->setPresentation(*details);
  details_->setVisible(details.has_value());
  saveBar_->setPresentation(state.saveBarPresentation());
}

void ConfigurationView::openImportPanel() {
  auto* dialog = new FilePanel(this, QStringLiteral("导入预设"), QFileDialog::AcceptOpen);
  // The panel deletes itself when closed, and importDialog_ only borrows it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters({presetFilter(), QStringLiteral("JSON (*.json)")});
  // Choosing a file sends its path; closing the panel, with or without a choice, also emits
  // finished.
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& file) { send(Feature::ImportFileSelected{localPath(file)}); });
  connect(dialog, &QDialog::finished, this, [this] {
    // Gone for the state at once, so that the next import opens a new panel.
    importDialog_ = nullptr;
    send(BindingAction<State>::set(&State::isImporting, false));
  });
  importDialog_ = dialog;
  // open shows the panel window-modally and returns at once, so rendering goes on while it is up.
  dialog->open();
}

void ConfigurationView::openExportPanel(const ProfilePreset& preset) {
  // The document is built now and copied into the selection handler, so it outlives this function.
  const PresetDocument document{preset};
  auto* dialog = new FilePanel(this, QStringLiteral("导出预设"), QFileDialog::AcceptSave);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({presetFilter()});
  // The default suffix is appended when the chosen name has none, and the proposed name comes from
  // the document.
  dialog->setDefaultSuffix(qText(ProfilePreset::fileExtension));
  dialog->selectFile(qText(document.proposedFileName()));
  connect(dialog, &QFileDialog::fileSelected, this, [this, document](const QString& file) {
    const std::filesystem::path path = localPath(file);
    // A write error is caught and reported as a failed ExportFinished, rather than escaping the Qt
    // slot.
    try {
      document.write(path);
      send(Feature::ExportFinished{path});
    } catch (const std::exception& error) {
      send(Feature::ExportFinished{Error::current(error)});
    }
  });
  connect(dialog, &QDialog::finished, this, [this] {
    exportDialog_ = nullptr;
    // Clearing exportingPreset stops the next render from opening the panel again.
    send(BindingAction<State>::set(&State::exportingPreset, std::optional<ProfilePreset>()));
  });
  exportDialog_ = dialog;
  dialog->open();
}

}  // namespace orvane

#include "moc_ConfigurationView.cpp"
