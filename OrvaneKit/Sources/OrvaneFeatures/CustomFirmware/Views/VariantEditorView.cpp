/*
 * Builds the variant editor form: a name field, a notice line, an unknown-selections row with a
 * remove button, the option groups and a save bar. Every user action becomes a Lab action passed
 * to send_. render rewrites all widgets from the given state, and nothing here changes that state
 * directly. The name field always echoes the state's name, which is tracked in shownName_.
 * renderGroups reuses the existing group views when the definition, the variant and the ordered
 * group ids are unchanged; otherwise it rebuilds them. Either way it then gives every group its
 * fresh presentation.
 */
#include "OrvaneFeatures/CustomFirmware/Views/VariantEditorView.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/OptionGroupView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLineEdit.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace CFP = CustomFirmwarePresentation;
using Lab = CustomFirmwareFeature;

VariantEditorView::VariantEditorView(SendAction send, QWidget* parent)
    : QWidget(parent),
      send_(std::move(send)),
      name_(new ThemeLineEdit),
      notice_(new SymbolLabel("", "xmark.octagon", TextStyle::body, ViewColor(Theme::danger))),
      unknown_(new QWidget),
      unknownText_(new SymbolLabel("", "exclamationmark.triangle.fill", TextStyle::body,
                                   ViewColor(Theme::warning))),
      remove_(new ThemeButton("移除", ThemeButton::Style::bordered)),
      groupsLayout_(new QVBoxLayout()),
      summary_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      discard_(new ThemeButton("放弃修改", ThemeButton::Style::bordered)),
      save_(new ThemeButton("保存方案", ThemeButton::Style::prominent)),
      saving_(new ActivityIndicator(16, save_)) {
  name_->setObjectName(QStringLiteral("custom.variant.name"));
  name_->setPlaceholderText(QStringLiteral("方案名称"));
  name_->setAccessibleName(QStringLiteral("方案名称"));
  name_->setFont(orvane::font(TextStyle::title3));
  name_->setClearButtonEnabled(false);
  // textEdited fires only for typing, not for setText, so the updates made by render never send
  // NameChanged.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    send_(Lab::NameChanged{text.toStdString()});
    // The field shows the state's name: an edit the lab refused is undone.
    if (name_->text() != shownName_) {
      const QSignalBlocker blocker(name_);
      name_->setText(shownName_);
    }
  });

  notice_->setObjectName(QStringLiteral("custom.notice"));
  notice_->textLabel()->setWordWrap(true);
  notice_->textLabel()->setSelectable(true);

  unknown_->setObjectName(QStringLiteral("custom.unknownSelections"));
  unknownText_->textLabel()->setWordWrap(true);
  auto* unknownRow = new QHBoxLayout(unknown_);
  unknownRow->setContentsMargins(0, 0, 0, 0);
  unknownRow->setSpacing(8);
  unknownRow->addWidget(unknownText_, 1, Qt::AlignVCenter);
  unknownRow->addWidget(remove_, 0, Qt::AlignVCenter);
  connect(remove_, &QAbstractButton::clicked, this,
          [this] { send_(Lab::RemoveUnknownSelectionsTapped{}); });

  groupsLayout_->setContentsMargins(0, 0, 0, 0);
  groupsLayout_->setSpacing(12);

  summary_->setObjectName(QStringLiteral("custom.summary"));
  summary_->setWordWrap(true);
  discard_->setObjectName(QStringLiteral("custom.discard"));
  save_->setObjectName(QStringLiteral("custom.save"));
  // While saving the button keeps its size and shows only the indicator.
  save_->setMinimumSize(save_->sizeHint());
  // The indicator is a child of the save button and is shown only while saving.
  saving_->hide();
  connect(discard_, &QAbstractButton::clicked, this, [this] { send_(Lab::DiscardTapped{}); });
  connect(save_, &QAbstractButton::clicked, this, [this] { send_(Lab::SaveTapped{}); });
  auto* saveBar = new QHBoxLayout();
  saveBar->setContentsMargins(0, 0, 0, 0);
  saveBar->setSpacing(8);
  saveBar->addWidget(summary_, 1, Qt::AlignVCenter);
  saveBar->addWidget(discard_, 0, Qt::AlignVCenter);
  saveBar->addWidget(save_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(name_);
  column->addWidget(notice_);
  column->addWidget(unknown_);
  column->addLayout(groupsLayout_);
  column->addLayout(saveBar);
}

void VariantEditorView::render(const Lab::State& state) {
  // Without an editor or a current definition, render returns and every widget keeps its previous
  // content.
  if (!state.editor || state.currentDefinition() == nullptr) return;
  const auto& editor = *state.editor;
  const bool busy = CFP::isBusy(state);
  const bool saving = CFP::isSaving(state);
  const bool unsaved = CFP::isUnsaved(state);

  {
    const QSignalBlocker blocker(name_);
    const QString name = qText(editor.draft().name);
    // This is stored before the comparison so the textEdited handler can undo a refused edit even
    // when the text already matches.
    shownName_ = name;
    if (name_->text() != name) {
      const int cursor = name_->cursorPosition();
      name_->setText(name);
      // The cursor is kept where it was, clamped to the new length. With the cursor at 10 and a
      // 6-character name, it moves to 6.
      name_->setCursorPosition(std::min(cursor, static_cast<int>(name.size())));
    }
    // Name edits are blocked while busy or saving.
    name_->setEnabled(!busy && !saving);
  }

  notice_->setText(state.notice.value_or(""));
  notice_->setVisible(state.notice.has_value());
  const auto unknown = state.unknownSelections();
  unknownText_->setText(CFP::unknownSelectionsText(unknown));
  unknown_->setVisible(!unknown.empty());

  // Rows are disabled under the same condition as the name field; group headers still toggle.
  renderGroups(state, busy || saving);

  summary_->setText(CFP::editorSummary(state));
  discard_->setVisible(unsaved);
  discard_->setEnabled(!saving && !busy);
  // While saving, the title is empty and the indicator stands in. The accessible name stays "保存方案"
  // either way.
  save_->setTitle(saving ? "" : "保存方案");
  save_->setEnabled(unsaved && !saving && !busy);
  save_->setAccessibleName(QStringLiteral("保存方案"));
  saving_->setVisible(saving);
  // The indicator is centred in the button's fixed minimum size. With a width of 120 and a 16-wide
  // indicator, x is 52.
  saving_->move((save_->minimumWidth() - saving_->width()) / 2,
                (save_->minimumHeight() - saving_->height()) / 2);
}

void VariantEditorView::renderGroups(const Lab::State& state, bool isDisabled) {
  const FirmwareDefinition& definition = *state.currentDefinition();
  const auto presentations = OptionGroupPresentation::groups(definition, *state.editor);
  const std::string variant = state.editor->base().id.description();
  // The groups count as the same only if the definition id, the variant id and the group count all
  // match, and every id matches in order.
  bool sameGroups = definition.id == groupsDefinition_ && variant == groupsVariant_ &&
                    groups_.size() == presentations.size();
  for (std::size_t index = 0; sameGroups && index < groups_.size(); ++index) {
    sameGroups = groups_[index]->group().id == presentations[index].id;
  }
  if (!sameGroups) {
    // Made anew: a choice in an old group may be what led here.
    clearLayout(*groupsLayout_);
    groups_.clear();
    groupsDefinition_ = definition.id;
    groupsVariant_ = variant;
    // Only the group matching the definition's first group starts expanded; the rest start
    // collapsed.
    const std::string firstGroup = definition.groups.empty() ? "" : definition.groups.front().id;
    for (const auto& presentation : presentations) {
      auto* group =
          new OptionGroupView(presentation.id == firstGroup,
                              [this](const std::string& option, const std::string& value) {
                                // A choice in any row of any group is sent as OptionChanged with
                                // the option id and the value id.
                                send_(Lab::OptionChanged{option, value});
                              });
      groups_.push_back(group);
      groupsLayout_->addWidget(group);
    }
  }
  for (std::size_t index = 0; index < groups_.size(); ++index) {
    // groups_ and presentations have the same length and order here, either rebuilt from the
    // presentations or checked above.
    groups_[index]->setGroup(presentations[index], isDisabled);
  }
}

}  // namespace orvane

#include "moc_VariantEditorView.cpp"
