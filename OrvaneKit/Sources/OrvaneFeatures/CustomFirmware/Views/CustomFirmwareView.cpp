/*
 * Builds the custom-firmware page once, then re-renders it from the store's state on every
 * observed change. A stacked layout holds two placeholders and the scrolling lab. render picks one
 * of them from the page content and, for the lab, pushes state into each card's widgets through
 * the pointers kept at build time. Each gesture becomes one action passed through send, which
 * drops it while the store is not present. The stock file panel exists only while the state asks
 * for an import, and its choice and its closing come back as actions.
 */
#include "OrvaneFeatures/CustomFirmware/Views/CustomFirmwareView.hpp"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/InstallControls.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/InstalledFirmwareCard.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/PagePlaceholder.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/StockStatusView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/VariantEditorView.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/VariantListView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/FilePanel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ScrollPage.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeComboBox.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {

namespace CFP = CustomFirmwarePresentation;
using Lab = CustomFirmwareFeature;

namespace {

// Wraps a layout in a plain widget with zero margins, so it can go where a widget is expected,
// such as a card body, or be shown, hidden or disabled as one unit.
QWidget* box(QLayout* layout) {
  auto* widget = new QWidget;
  layout->setContentsMargins(0, 0, 0, 0);
  widget->setLayout(layout);
  return widget;
}

// A themed button with its symbol and an object name used as its identifier. It is bordered unless
// another style is passed.
ThemeButton* button(const char* title, const char* symbol, const char* identifier,
                    ThemeButton::Style style = ThemeButton::Style::bordered) {
  auto* control = new ThemeButton(title, style);
  control->setSymbol(std::string(symbol));
  control->setObjectName(QString::fromUtf8(identifier));
  return control;
}

}  // namespace

// The three pages are added before buildLab fills the lab, so every widget pointer that render
// reads exists before the direct render call at the end. The ScreenTask closure sends Task only
// while the store is present and returns an empty handle otherwise. The direct render shows the
// current state without waiting for a change.
CustomFirmwareView::CustomFirmwareView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      pages_(new QStackedLayout(this)),
      unsupported_(
          new PagePlaceholder("该型号尚未适配", "keyboard", "只有已适配的型号才能定制固件")),
      noDefinitions_(new PagePlaceholder("该型号暂无可定制固件", "cpu", "")),
      lab_(new ScrollPage(980)) {
  noDefinitions_->setObjectName(QStringLiteral("custom.noDefinitions"));
  lab_->setObjectName(QStringLiteral("custom.lab"));
  pages_->setContentsMargins(0, 0, 0, 0);
  pages_->addWidget(unsupported_);
  pages_->addWidget(noDefinitions_);
  pages_->addWidget(lab_);
  buildLab();
  new ScreenTask(this,
                 [this] { return store_->isPresent() ? store_->send(Lab::Task{}) : TaskHandle{}; });
  observation_ = store_->observe([this] { render(); });
  render();
}

CustomFirmwareView::~CustomFirmwareView() = default;

QFileDialog* CustomFirmwareView::fileDialog() const { return fileDialog_; }

QWidget* CustomFirmwareView::buildLab() {
  // Experimental notice: a fixed text with its first sentence in semibold.
  auto* noticeText = new QLabel(QStringLiteral(
      "<b>实验性功能。</b>写入修改过的固件可能让按键行为与预期不同。每次写入后都会读回 CRC "
      "验证，随时可以「恢复原厂固件」。"));
  noticeText->setTextFormat(Qt::RichText);
  noticeText->setWordWrap(true);
  noticeText->setFont(orvane::font(TextStyle::callout));
  auto* notice = new Note(Note::Tone::warning, noticeText);
  // Hiding the symbol's parent container leaves the note as text alone.
  notice->symbolView()->parentWidget()->hide();
  notice->setObjectName(QStringLiteral("custom.experimentalNotice"));
  // The accessible name is the same text with its bold tags stripped, so it reads as plain text.
  notice->setAccessibleName(
      noticeText->text().remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>")));
  lab_->addSection(notice);

  // What the keyboard runs.
  auto* current = new Card("键盘当前固件");
  installed_ = new InstalledFirmwareCard;
  readDevice_ = button("重新读取", "arrow.clockwise", "custom.readDevice");
  // renderLab disables this button while busy, while the device read is loading, or while
  // disconnected.
  connect(readDevice_, &QAbstractButton::clicked, this, [this] { send(Lab::ReadDevice{}); });
  auto* currentRow = new QHBoxLayout;
  currentRow->setSpacing(8);
  currentRow->addWidget(installed_, 1, Qt::AlignVCenter);
  currentRow->addWidget(readDevice_, 0, Qt::AlignVCenter);
  current->addBody(box(currentRow));
  lab_->addSection(current);

  lab_->addSection(buildStockCard());
  lab_->addSection(buildVariantsCard());

  auto* installCard = new Card("写入键盘");
  install_ = new InstallControls([this](Lab::Action action) { send(std::move(action)); });
  installCard->addBody(install_);
  lab_->addSection(installCard);
  // Kept so that revealInstallCard can scroll this card into view.
  installCard_ = installCard;
  return lab_;
}

QWidget* CustomFirmwareView::buildStockCard() {
  auto* card = new Card("原厂固件");
  auto* column = new QVBoxLayout;
  column->setSpacing(10);

  picker_ = new ThemeComboBox;
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  picker_->setAccessibleName(QStringLiteral("固件版本"));
  // The index maps into pickerIDs_, which renderStock keeps in the same order as the items. An
  // out-of-range index sends nothing. render runs either way, so the combo goes back to the
  // state's selection if the action changed nothing.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(pickerIDs_.size())) {
      send(Lab::SelectDefinition{pickerIDs_[static_cast<std::size_t>(index)]});
    }
    render();
  });
  auto* pickerRow = new QHBoxLayout;
  pickerRow->setSpacing(8);
  pickerRow->addWidget(new ThemeLabel(QStringLiteral("固件版本"), TextStyle::body), 0,
                       Qt::AlignVCenter);
  pickerRow->addWidget(picker_, 0, Qt::AlignVCenter);
  pickerRow->addStretch(1);
  // Kept so that renderStock can hide the whole row when fewer than two definitions are available.
  pickerRow_ = box(pickerRow);
  column->addWidget(pickerRow_);

  definitionLine_ = new ThemeLabel(QString(), TextStyle::callout);
  definitionLine_->setObjectName(QStringLiteral("custom.definitionLine"));
  definitionLine_->setSelectable(true);
  definitionLine_->setWordWrap(true);
  column->addWidget(definitionLine_);

  stockStatus_ = new StockStatusView;
  column->addWidget(stockStatus_);

  auto* fetch = button("从 Orvane 官方目录获取", "icloud.and.arrow.down", "custom.stock.fetch");
  auto* import = button("选择本地升级包…", "folder", "custom.stock.import");
  connect(fetch, &QAbstractButton::clicked, this, [this] { send(Lab::FetchStockTapped{}); });
  connect(import, &QAbstractButton::clicked, this, [this] { send(Lab::ImportStockTapped{}); });
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(fetch);
  buttons->addWidget(import);
  buttons->addStretch(1);
  stockButtons_ = box(buttons);
  column->addWidget(stockButtons_);

  // renderStock adds one row here per rejected catalog entry and hides the wrapping box when there
  // are none.
  rejectedLayout_ = new QVBoxLayout;
  rejectedLayout_->setSpacing(4);
  column->addWidget(box(rejectedLayout_));

  catalogFailure_ =
      new SymbolLabel("", "xmark.octagon", TextStyle::callout, ViewColor(Theme::danger));
  catalogFailure_->setObjectName(QStringLiteral("custom.catalogFailure"));
  catalogFailure_->textLabel()->setWordWrap(true);
  column->addWidget(catalogFailure_);

  card->addBody(box(column));
  return card;
}

QWidget* CustomFirmwareView::buildVariantsCard() {
  auto* card = new Card("方案");
  variantList_ =
      new VariantListView([this](const VariantListAction& action) { send(action.action()); });
  variantList_->setFixedWidth(230);

  const auto sendAction = [this](Lab::Action action) { send(std::move(action)); };
  editor_ = new VariantEditorView(sendAction);
  noVariant_ =
      new PagePlaceholder("还没有方案", "wand.and.stars", "新建一个方案，选择要修改的功能");
  noVariant_->setObjectName(QStringLiteral("custom.noVariant"));
  noVariant_->setMinimumHeight(160);
  auto* pane = new QVBoxLayout;
  pane->setSpacing(12);
  pane->addWidget(editor_);
  pane->addWidget(noVariant_);
  pane->addStretch(1);

  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(variantList_, 0);
  row->addWidget(new Divider(Qt::Vertical));  // as tall as the row
  row->addWidget(box(pane), 1);
  card->addBody(box(row));
  return card;
}

// Every button, list and editor callback goes through here. Actions are dropped while the store is
// not present.
void CustomFirmwareView::send(Lab::Action action) {
  if (store_->isPresent()) store_->send(std::move(action));
}

// The file panel and the alert are handled after the switch, so they follow the state whichever
// page is shown. An alert's outcome returns as an Alert action.
void CustomFirmwareView::render() {
  const Lab::State& state = store_->state();
  switch (CFP::pageContent(state)) {
    case CustomFirmwarePageContent::unsupportedModel:
      pages_->setCurrentWidget(unsupported_);
      break;
    case CustomFirmwarePageContent::noDefinitions:
      noDefinitions_->setDescription(CFP::noDefinitionsText(state));
      pages_->setCurrentWidget(noDefinitions_);
      break;
    case CustomFirmwarePageContent::lab:
      pages_->setCurrentWidget(lab_);
      renderLab(state);
      break;
  }
  presentFileDialog(state.isImporting);
  alert_.present(this, state.alert, [this](auto outcome) { send(Lab::Alert{std::move(outcome)}); });
}

void CustomFirmwareView::renderLab(const Lab::State& state) {
  const bool busy = CFP::isBusy(state);
  installed_->setPresentation(CFP::installed(state));
  // Re-reading needs a connected device, no read already loading and no other busy work.
  readDevice_->setEnabled(!busy && !state.device.isLoading() && state.isConnected);

  renderStock(state);

  const FirmwareDefinition* definition = state.currentDefinition();
  variantList_->setContent(CFP::variantRows(state), state.selectedVariantID, CFP::canEdit(state),
                           CFP::canModifySelection(state));
  // The editor needs both a current definition and an editor in the state. Otherwise the
  // no-variant placeholder fills the pane.
  const bool editing = definition != nullptr && state.editor.has_value();
  editor_->setVisible(editing);
  noVariant_->setVisible(!editing);
  if (editing) editor_->render(state);

  install_->render(state);
  revealInstallCard(state.phase);
}

// This is keyed on the phase's case index, not its value, so progress updates within one case
// never re-scroll. shownPhase_ starts at variant_npos, so the first render always records the
// case. Returning to Idle is recorded without scrolling, so the next write scrolls again.
void CustomFirmwareView::revealInstallCard(const Lab::Phase& phase) {
  const std::size_t shown = phase.value.index();
  if (shown == shownPhase_) return;
  shownPhase_ = shown;
  if (std::holds_alternative<Lab::Phase::Idle>(phase.value)) return;
  // A write's progress, and then its outcome, stand at the foot of the page,
  // under the fold of a window of the default size: each new stage is
  // scrolled into view once the card has grown to hold it. Percentages do
  // not scroll, so that a user who scrolls away stays where they are.
  QTimer::singleShot(0, this, [this] {
    // The zero-length timer lets the pending layout run before scrolling. Scrolling happens only
    // while the lab page is visible, with margins of 0 and 20.
    if (lab_->isVisible()) lab_->ensureWidgetVisible(installCard_, 0, 20);
  });
}

void CustomFirmwareView::renderStock(const Lab::State& state) {
  const bool busy = CFP::isBusy(state);
  const FirmwareDefinition* definition = state.currentDefinition();
  const auto available = state.availableDefinitions();
  {
    // The blocker keeps the rebuild and the re-selection below from emitting the picker's signals.
    const QSignalBlocker blocker(picker_);
    std::vector<std::string> ids;
    QStringList names;
    for (const auto& each : available) {
      ids.push_back(each.id);
      names << qText(each.name);
    }
    // The items are cleared and refilled only when the id list changes, not on every render.
    if (ids != pickerIDs_) {
      pickerIDs_ = ids;
      picker_->clear();
      picker_->addItems(names);
    }
    // An index of -1 leaves nothing selected when the state's definition is not among the
    // available ones. With duplicate ids the last match wins.
    int selected = -1;
    for (std::size_t index = 0; index < pickerIDs_.size(); ++index) {
      if (state.definitionID == pickerIDs_[index]) selected = static_cast<int>(index);
    }
    picker_->setCurrentIndex(selected);
    picker_->setEnabled(!busy);
  }
  pickerRow_->setVisible(available.size() >= 2);

  definitionLine_->setVisible(definition != nullptr);
  if (definition != nullptr) definitionLine_->setText(CFP::definitionLine(*definition));

  stockStatus_->setStock(state.stock);
  // Stock fetch and import need a current definition, no stock load in progress and nothing busy.
  stockButtons_->setEnabled(definition != nullptr && !state.stock.isLoading() && !busy);

  // The rows are reconciled with the messages by position. Extra rows are removed, missing ones
  // are appended, and then each row gets its text. For example, with 3 rows and 1 message, the
  // last two rows go and row 0 shows the message.
  std::vector<std::string> rejected;
  if (const DefinitionCatalog* catalog = state.catalog.value()) {
    for (const auto& error : catalog->rejected) rejected.push_back(userFacingMessage(error));
  }
  while (rejected_.size() > rejected.size()) {
    // Clearing the parent takes the row off the page at once. deleteLater frees it after control
    // returns to the event loop.
    rejected_.back()->setParent(nullptr);
    rejected_.back()->deleteLater();
    rejected_.pop_back();
  }
  while (rejected_.size() < rejected.size()) {
    auto* line = new SymbolLabel("", "exclamationmark.triangle", TextStyle::caption,
                                 ViewColor(Theme::warning));
    line->setObjectName(QStringLiteral("custom.rejectedDefinition"));
    line->textLabel()->setWordWrap(true);
    rejected_.push_back(line);
    rejectedLayout_->addWidget(line);
  }
  for (std::size_t index = 0; index < rejected.size(); ++index) {
    rejected_[index]->setText(rejected[index]);
  }
  rejectedLayout_->parentWidget()->setVisible(!rejected.empty());

  // A null failure message hides the line and blanks its text.
  const std::string* failure = state.catalog.failureMessage();
  catalogFailure_->setText(failure ? *failure : std::string());
  catalogFailure_->setVisible(failure != nullptr);
}

void CustomFirmwareView::presentFileDialog(bool isImporting) {
  // At most one panel is open at a time. fileDialog_ is a QPointer, so it becomes null once the
  // panel deletes itself on close, and a later import can open a new one.
  if (!isImporting || fileDialog_) return;
  auto* dialog = new FilePanel(this, QStringLiteral("选择本地升级包"), QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Official updaters are Windows executables; any file may be chosen.
  dialog->setNameFilters({QStringLiteral("升级包 (*.exe)"), QStringLiteral("所有文件 (*)")});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    send(Lab::StockFileSelected{std::filesystem::path(file.toStdString())});
  });
  // Any close, chosen or cancelled, clears isImporting, so the state stops asking for the panel.
  connect(dialog, &QDialog::finished, this,
          [this] { send(BindingAction<Lab::State>::set(&Lab::State::isImporting, false)); });
  fileDialog_ = dialog;
  // open() shows the panel without a nested event loop, so render returns at once.
  dialog->open();
}

}  // namespace orvane

#include "moc_CustomFirmwareView.cpp"
