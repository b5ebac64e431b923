/*
 * Draws the local preset card: a name field with save and import buttons, above a list area that
 * shows a spinner, an error, the preset rows or an empty note. setPresentation decides which of
 * these four is visible, keeps the name field in step with the store, and rebuilds the rows only
 * when they change. loadButtons_ keeps the rows' load buttons so that canLoad can be applied
 * without a rebuild. Every gesture leaves as a signal, and row actions carry the preset's id.
 */
#include "OrvaneFeatures/Configuration/Views/PresetLibraryView.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolToolButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLineEdit.hpp"

namespace orvane {
namespace {

// The list's sunken background.
class SunkenList : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The colour is looked up from the widget's appearance on every paint, so the list follows an
    // appearance switch without being rebuilt.
    painter.setBrush(qColor(Theme::subtleFill, appearance(this)));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

}  // namespace

PresetLibraryView::PresetLibraryView(QWidget* parent)
    : QWidget(parent),
      name_(new ThemeLineEdit),
      save_(new ThemeButton("将编辑区保存为预设", ThemeButton::Style::bordered)),
      import_(new ThemeButton("导入…", ThemeButton::Style::bordered)),
      loading_(new ActivityIndicator(16)),
      error_(new SymbolLabel("", "exclamationmark.triangle", TextStyle::body,
                             ViewColor(Theme::warning))),
      list_(new SunkenList),
      listLayout_(new QVBoxLayout(list_)),
      empty_(new ThemeLabel(
          QStringLiteral("还没有预设。保存后可以随时载入到任意配置档，或导出给其他电脑。"),
          TextStyle::callout, ViewColor::secondary())) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* card = new Card("本地预设", std::string("可载入任意配置档，或导出给其他电脑"));
  layout->addWidget(card);

  name_->setObjectName(QStringLiteral("preset.name"));
  name_->setPlaceholderText(QStringLiteral("预设名称（可留空）"));
  name_->setMaximumWidth(260);
  name_->setAccessibleName(QStringLiteral("预设名称"));
  save_->setObjectName(QStringLiteral("preset.save"));
  import_->setObjectName(QStringLiteral("preset.import"));
  import_->setSymbol(std::string("square.and.arrow.down"));
  auto* top = new QHBoxLayout();
  top->setContentsMargins(0, 0, 0, 0);
  top->addWidget(name_, 1);
  top->addWidget(save_);
  // The name field is capped at 260 pixels, so this stretch takes the spare width and pushes the
  // import button to the trailing edge.
  top->addStretch(0);
  top->addSpacing(8);
  top->addWidget(import_);

  error_->setObjectName(QStringLiteral("preset.error"));
  error_->textLabel()->setWordWrap(true);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  empty_->setObjectName(QStringLiteral("preset.empty"));
  empty_->setWordWrap(true);

  auto* body = new QVBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(10);
  body->addLayout(top);
  body->addWidget(loading_, 0, Qt::AlignLeft);
  body->addWidget(error_);
  body->addWidget(list_);
  body->addWidget(empty_);
  card->bodyLayout()->addLayout(body);

  // textEdited is emitted only for the user's typing and not for setText, so the name written back
  // in setPresentation is not reported again. Pressing Return in the field saves, just like the
  // button.
  connect(name_, &QLineEdit::textEdited, this, &PresetLibraryView::nameEdited);
  connect(name_, &QLineEdit::returnPressed, this, &PresetLibraryView::saveRequested);
  connect(save_, &QPushButton::clicked, this, &PresetLibraryView::saveRequested);
  connect(import_, &QPushButton::clicked, this, &PresetLibraryView::importRequested);
}

void PresetLibraryView::setPresentation(const PresetLibraryPresentation& presentation) {
  if (shown_ == presentation) return;
  // Compared before shown_ is replaced, so the first presentation always counts as changed.
  const bool rowsChanged = !shown_ || shown_->rows != presentation.rows;
  shown_ = presentation;
  {
    const QSignalBlocker blocker(name_);
    const QString name = qText(presentation.name);
    // setText would move the cursor to the end while the user types, so it runs only when the
    // store's text differs.
    if (name_->text() != name) name_->setText(name);
  }
  save_->setEnabled(presentation.canSave);

  // Loading wins over an error, and an error wins over the list. For example, loading with an
  // error message shows only the spinner; with neither, the list or the empty note shows,
  // depending on whether there are rows. Exactly one of the four is visible.
  const bool loading = presentation.isLoading;
  const bool failed = !loading && presentation.errorMessage.has_value();
  const bool listed = !loading && !failed && !presentation.rows.empty();
  loading_->setVisible(loading);
  error_->setVisible(failed);
  if (failed) error_->setText(*presentation.errorMessage);
  list_->setVisible(listed);
  empty_->setVisible(!loading && !failed && presentation.rows.empty());
  if (rowsChanged) rebuildList(presentation.rows, presentation.canLoad);
  // Reapplied even without a rebuild, so a change to canLoad alone still reaches the existing
  // buttons.
  for (auto* button : loadButtons_) button->setEnabled(presentation.canLoad);
}

void PresetLibraryView::rebuildList(const std::vector<PresetLibraryPresentation::Row>& rows,
                                    bool canLoad) {
  // Deleting each row widget also deletes its buttons and its menu, together with their
  // connections. The stored load buttons would then dangle, so that list is cleared as well.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  loadButtons_.clear();
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const auto& row = rows[index];
    const QString name = qText(row.name);
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Both lines cut to whatever width the row leaves them, each whole in its
    // tooltip: a name from a file may be as long as a preset allows.
    auto* title = new OneLineLabel(QString(), TextStyle::body, ViewColor::primary());
    title->setTextStyle(TextStyle::body, QFont::Medium);
    // An Ignored width lets the label shrink below its text instead of widening the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setFullText(name);
    title->setToolTip(plainToolTip(row.name));
    title->setObjectName(QStringLiteral("preset.title"));
    auto* detail = new OneLineLabel(QString(), TextStyle::caption, ViewColor::secondary());
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail->setFullText(qText(row.detail));
    detail->setToolTip(plainToolTip(row.detail));
    // The identifiers of a row's detail, load button and menu end in the preset's name.
    detail->setObjectName(QStringLiteral("preset.detail.") + name);
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);

    // Only rows for another model get the warning badge.
    if (!row.isCompatible) layout->addWidget(new Badge("其他型号", BadgeTone::warning));
    auto* load = new ThemeButton("载入", ThemeButton::Style::bordered);
    load->setControlSize(ThemeButton::Size::small);
    load->setObjectName(QStringLiteral("preset.load.") + name);
    load->setToolTip(QStringLiteral("载入到编辑区，确认后点「写入键盘」"));
    load->setEnabled(canLoad);
    layout->addWidget(load);
    loadButtons_.push_back(load);

    auto* more = new SymbolToolButton("ellipsis.circle", 18, ViewColor::secondary());
    more->setObjectName(QStringLiteral("preset.menu.") + name);
    more->setAccessibleName(QStringLiteral("更多操作"));
    more->setToolTip(QStringLiteral("更多操作"));
    // Parented to the menu button, so it is deleted along with its row.
    auto* menu = new QMenu(more);
    QAction* exportAction = menu->addAction(QStringLiteral("导出…"));
    QAction* deleteAction = menu->addAction(QStringLiteral("删除"));
    // In the colours of the appearance in force whenever they are drawn.
    exportAction->setIcon(SymbolIcon::icon("square.and.arrow.up", ViewColor::primary()));
    deleteAction->setIcon(SymbolIcon::icon("trash", ViewColor(Theme::danger)));
    // Opened by hand: a tool button's own menu would draw an arrow beside
    // the symbol.
    connect(more, &QToolButton::clicked, menu,
            [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    layout->addWidget(more);

    // The id is copied into the lambdas because they run long after this loop and its reference
    // into rows are gone.
    const UUID id = row.id;
    connect(load, &QPushButton::clicked, this, [this, id] { Q_EMIT loadRequested(id); });
    connect(exportAction, &QAction::triggered, this, [this, id] { Q_EMIT exportRequested(id); });
    connect(deleteAction, &QAction::triggered, this, [this, id] { Q_EMIT deleteRequested(id); });

    listLayout_->addWidget(line);
    // Dividers go only between rows; none follows the last row, which is recognised by comparing
    // ids.
    if (row.id != rows.back().id) {
      // Indented from the rows' leading edge.
      auto* divider = new Divider;
      divider->setInset(12);
      listLayout_->addWidget(divider);
    }
  }
}

}  // namespace orvane

#include "moc_PresetLibraryView.cpp"
