/*
 * Builds the diagnostics page's widgets once and redraws all of them from the store's state in
 * render(), which runs at construction, after every store change and on a locale change. User
 * input leaves the page only as feature actions through send(), which drops them once the store is
 * no longer present. While render() sets the pickers' indexes, their signals are blocked, so a
 * redraw never sends an action back. A ScreenTask sends Task while the page is on screen and
 * Dismissed when it leaves. The destructor ends the store observation before it ends the screen
 * task.
 */
#include "OrvaneFeatures/Diagnostics/Views/DiagnosticsView.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeComboBox.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"
#include "OrvanePresentation/ByteCountText.hpp"

namespace orvane {
namespace {

using DF = DiagnosticsFeature;
using Phase = DF::Phase;

// A count as plain digits (no grouping) and " 条".
QString records(std::uint64_t count) { return qText(std::to_string(count) + " 条"); }
// Same text for a signed count; std::to_string writes a minus sign for a negative value, so -3
// gives "-3 条".
QString records(std::int64_t count) { return qText(std::to_string(count) + " 条"); }

// The value cell of a form row, empty until render() fills it; `id` becomes the object name, by
// which the label can be looked up.
ThemeLabel* valueLabel(const char* id) {
  auto* label = new ThemeLabel(QString(), TextStyle::body);
  label->setObjectName(QString::fromLatin1(id));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// A form row's title, beside its value and centred on it.
ThemeLabel* rowTitle(const char* title) {
  auto* label = new ThemeLabel(qText(title), TextStyle::body);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// The locale's long time format without its time-zone part ("t", outside
// quoted text), which leaves hours, minutes and seconds.
QString timeFormatWithoutZone(const QLocale& locale) {
  // Example: "HH:mm:ss t" keeps "HH:mm:ss " (the 't' is skipped), and simplified() trims it to
  // "HH:mm:ss". A 't' inside quotes, as in "'at'", is kept.
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString kept;
  bool quoted = false;
  for (const QChar character : format) {
    // The quote character itself is appended. A doubled quote '' toggles twice, so the quoting
    // state after it is unchanged.
    if (character == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && character == QLatin1Char('t')) continue;
    kept.append(character);
  }
  // simplified() also collapses the run of spaces left where the zone stood mid-format, as in
  // "h:mm:ss a t" giving "h:mm:ss a".
  return kept.simplified();
}

}  // namespace

QString DiagnosticsView::timeOfDay(std::chrono::system_clock::time_point moment,
                                   const QLocale& locale) {
  // Truncated to whole milliseconds; QDateTime::fromMSecsSinceEpoch gives local time, of which
  // only the time of day is kept, so the date is dropped.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
  const QTime time = QDateTime::fromMSecsSinceEpoch(milliseconds).time();
  return locale.toString(time, timeFormatWithoutZone(locale));
}

QString DiagnosticsView::label(DiagnosticMode mode) {
  switch (mode) {
    case DiagnosticMode::standard:
      return QStringLiteral("标准");
    case DiagnosticMode::detailed:
      return QStringLiteral("详细诊断（15 分钟）");
    case DiagnosticMode::profile:
      return QStringLiteral("性能采集（10 分钟）");
    case DiagnosticMode::off:
      return QStringLiteral("关闭观测");
  }
  // Reached only for a value outside the listed enumerators, which gets an empty label.
  return QString();
}

QString DiagnosticsView::label(DiagnosticRange range) {
  switch (range) {
    case DiagnosticRange::recent:
      return QStringLiteral("最近 15 分钟");
    case DiagnosticRange::currentRun:
      return QStringLiteral("当前运行");
    case DiagnosticRange::day:
      return QStringLiteral("最近 24 小时");
  }
  return QString();
}

DiagnosticsView::DiagnosticsView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  // Below sizeHint's 600×560, so the window can be shrunk somewhat, but not past this minimum.
  setMinimumSize(560, 500);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(18);

  auto* heading = new ThemeLabel(QStringLiteral("诊断与日志"), TextStyle::title2);
  heading->setTextStyle(TextStyle::title2, QFont::Bold);
  column->addWidget(heading);
  auto* intro = new ThemeLabel(
      QStringLiteral(
          "记录设备操作与性能指标，供排查问题和性能分析使用。诊断包由你保存并主动提交。"),
      TextStyle::body, ViewColor::secondary());
  intro->setWordWrap(true);
  column->addWidget(intro);

  auto* formHolder = new QWidget(this);
  form_ = new QFormLayout(formHolder);
  form_->setContentsMargins(0, 0, 0, 0);
  form_->setHorizontalSpacing(16);
  form_->setVerticalSpacing(8);
  form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Pickers and values keep their natural width instead of stretching to the form's width.
  form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  mode_ = new ThemeComboBox();
  mode_->setObjectName(QStringLiteral("diagnostics.mode"));
  mode_->setAccessibleName(QStringLiteral("记录模式"));
  // Items are added in the order of kDiagnosticModes, so a picker index is an index into that
  // array; the activated handler and render() both rely on this.
  for (const auto mode : kDiagnosticModes) mode_->addItem(label(mode));
  form_->addRow(rowTitle("记录模式"), mode_);
  expiry_ = valueLabel("diagnostics.expiresAt");
  form_->addRow(rowTitle("详细记录到期"), expiry_);
  recorded_ = valueLabel("diagnostics.recorded");
  form_->addRow(rowTitle("本次写入记录"), recorded_);
  pending_ = valueLabel("diagnostics.pending");
  form_->addRow(rowTitle("等待写入"), pending_);
  stored_ = valueLabel("diagnostics.storedBytes");
  form_->addRow(rowTitle("诊断文件"), stored_);
  dropped_ = valueLabel("diagnostics.dropped");
  form_->addRow(rowTitle("丢弃记录"), dropped_);
  range_ = new ThemeComboBox();
  range_->setObjectName(QStringLiteral("diagnostics.range"));
  range_->setAccessibleName(QStringLiteral("导出范围"));
  for (const auto range : kDiagnosticRanges) range_->addItem(label(range));
  form_->addRow(rowTitle("导出范围"), range_);
  column->addWidget(formHolder);
  // activated fires only on the user's choice, never on setCurrentIndex. The render() after the
  // send puts the picker back to the state's mode, so a choice that the reducer did not take or
  // that send() dropped is not left showing.
  connect(mode_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(kDiagnosticModes.size())) {
      send(DF::ModeChanged{kDiagnosticModes[static_cast<std::size_t>(index)]});
    }
    render();
  });
  // Same pattern for the range; while busy the picker is disabled by render(), so no choice
  // arrives then.
  connect(range_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(kDiagnosticRanges.size())) {
      send(DF::RangeChanged{kDiagnosticRanges[static_cast<std::size_t>(index)]});
    }
    render();
  });

  auto* privacy = new ThemeLabel(
      QStringLiteral(
          "包含操作摘要、耗时、错误代码和采样说明。不会包含按键内容、预设名称、用户路径或"
          "固件文件。历史记录受保留期限和容量限制。"),
      TextStyle::callout, ViewColor::secondary());
  privacy->setWordWrap(true);
  column->addWidget(privacy);

  // Shown only when the status reports storage unavailable.
  storageWarning_ = new SymbolLabel("部分日志暂不可写入，导出会标明缺失。",
                                    "exclamationmark.triangle", TextStyle::body, Theme::warning);
  storageWarning_->setObjectName(QStringLiteral("diagnostics.storageWarning"));
  column->addWidget(storageWarning_);

  // Holds the bundle's summary and its partial note; render() shows it only while the state holds
  // an artifact.
  preview_ = new QWidget(this);
  preview_->setObjectName(QStringLiteral("diagnostics.preview"));
  {
    auto* lines = new QVBoxLayout(preview_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(5);
    summary_ = new ThemeLabel(QString(), TextStyle::body);
    summary_->setWordWrap(true);
    partial_ = new ThemeLabel(QStringLiteral("记录存在缺失或裁剪，详情已写入包内说明。"),
                              TextStyle::body, Theme::warning);
    partial_->setWordWrap(true);
    lines->addWidget(summary_);
    lines->addWidget(partial_);
  }
  column->addWidget(preview_);

  error_ = new ThemeLabel(QString(), TextStyle::body, Theme::danger);
  error_->setObjectName(QStringLiteral("diagnostics.error"));
  error_->setWordWrap(true);
  column->addWidget(error_);

  {
    // Where the copy went, below the confirmation, for the user to find it.
    auto* savedLines = new QVBoxLayout();
    savedLines->setSpacing(3);
    saved_ = new SymbolLabel("诊断包已保存", "checkmark.circle", TextStyle::body);
    saved_->setObjectName(QStringLiteral("diagnostics.saved"));
    savedTo_ = new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary());
    savedTo_->setObjectName(QStringLiteral("diagnostics.savedTo"));
    savedTo_->setWordWrap(true);
    // Selectable, so the user can copy the saved path.
    savedTo_->setSelectable(true);
    savedLines->addWidget(saved_);
    savedLines->addWidget(savedTo_);
    column->addLayout(savedLines);
  }

  auto* actions = new QHBoxLayout();
  actions->setSpacing(10);
  export_ = new ThemeButton("生成诊断包", ThemeButton::Style::bordered);
  export_->setObjectName(QStringLiteral("diagnostics.export"));
  save_ = new ThemeButton("保存…", ThemeButton::Style::prominent);
  save_->setObjectName(QStringLiteral("diagnostics.save"));
  progress_ = new ActivityIndicator(16);
  progressText_ = new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary());
  progressText_->setObjectName(QStringLiteral("diagnostics.progress"));
  progressText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  cancel_ = new ThemeButton("取消", ThemeButton::Style::bordered);
  cancel_->setObjectName(QStringLiteral("diagnostics.cancel"));
  // Left to right: export, save, spinner, progress text, cancel; render() decides which of them
  // are visible.
  for (QWidget* item :
       std::initializer_list<QWidget*>{export_, save_, progress_, progressText_, cancel_}) {
    actions->addWidget(item, 0, Qt::AlignVCenter);
  }
  actions->addStretch(1);
  column->addLayout(actions);
  column->addStretch(1);
  connect(export_, &QAbstractButton::clicked, this, [this] { send(DF::ExportTapped{}); });
  connect(save_, &QAbstractButton::clicked, this, [this] { send(DF::SaveTapped{}); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { send(DF::CancelTapped{}); });

  // On coming on screen Task is sent only if the store is present; otherwise an empty handle is
  // returned. On leaving, Dismissed goes through send(), which also checks presence.
  task_ = new ScreenTask(
      this, [this] { return store_->isPresent() ? store_->send(DF::Task{}) : TaskHandle{}; },
      [this] { send(DF::Dismissed{}); });
  // Every store change redraws the whole page; the render() after it shows the current state
  // before the first change.
  observation_ = store_->observe([this] { render(); });
  render();
}

DiagnosticsView::~DiagnosticsView() {
  // The observation ends first, so no redraw starts while the screen task is ended.
  observation_.end();
  task_->end();
}

void DiagnosticsView::changeEvent(QEvent* event) {
  // A locale change re-renders, so the expiry time is rewritten in the new locale's format.
  if (event->type() == QEvent::LocaleChange) render();
  QWidget::changeEvent(event);
}

void DiagnosticsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Not on the 记录模式 menu, which would come first.
  focusNoControlOnOpening(*this, *event);
}

void DiagnosticsView::send(DiagnosticsFeature::Action action) {
  // Actions sent after the store is gone are dropped.
  if (store_->isPresent()) store_->send(std::move(action));
}

void DiagnosticsView::render() {
  const DF::State& state = store_->state();
  const QLocale locale = this->locale();
  const bool busy = state.isBusy();
  {
    // Blocked while the indexes are set, so this redraw emits none of the pickers' signals.
    const QSignalBlocker modeBlocker(mode_);
    const QSignalBlocker rangeBlocker(range_);
    // If the state's mode is not in kDiagnosticModes, the picker keeps its previous index.
    for (std::size_t index = 0; index < kDiagnosticModes.size(); ++index) {
      if (kDiagnosticModes[index] == state.status.mode)
        mode_->setCurrentIndex(static_cast<int>(index));
    }
    for (std::size_t index = 0; index < kDiagnosticRanges.size(); ++index) {
      if (kDiagnosticRanges[index] == state.range) range_->setCurrentIndex(static_cast<int>(index));
    }
  }
  // Disabled while exporting or saving, matching isBusy's rule that the range does not change
  // then.
  range_->setEnabled(!busy);

  // The expiry row shows only when the status has an expiry; its text is then rewritten, otherwise
  // it stays hidden with the old text.
  form_->setRowVisible(expiry_, state.status.expiresAt.has_value());
  if (state.status.expiresAt) expiry_->setText(timeOfDay(*state.status.expiresAt, locale));
  recorded_->setText(records(state.status.recorded));
  pending_->setText(records(state.status.pending));
  stored_->setText(byteCountText(state.status.storedBytes));
  dropped_->setText(records(state.status.dropped));

  storageWarning_->setVisible(!state.status.storageAvailable);

  preview_->setVisible(state.artifact.has_value());
  if (state.artifact) {
    // Example: 1200 events give "诊断包已生成：1200 条记录，" followed by byteCountText of the bundle's size.
    summary_->setText(QStringLiteral("诊断包已生成：") +
                      QString::number(static_cast<qlonglong>(state.artifact->events)) +
                      QStringLiteral(" 条记录，") + qText(byteCountText(state.artifact->bytes)));
    // The note about missing or trimmed records shows only for a partial bundle.
    partial_->setVisible(state.artifact->partial);
  }
  error_->setVisible(state.error.has_value());
  // Set on every render, empty when there is no error, so an old message never stays behind.
  error_->setText(state.error.value_or(std::string()));
  saved_->setVisible(state.phase == Phase::saved);
  // The path shows only in the saved phase and only when a destination was recorded; otherwise its
  // old text stays hidden.
  savedTo_->setVisible(state.phase == Phase::saved && state.savedTo.has_value());
  if (state.savedTo) {
    savedTo_->setText(QStringLiteral("保存位置：") + qText(state.savedTo->string()));
  }

  export_->setEnabled(!busy);
  // Save is offered only in the ready phase.
  save_->setVisible(state.phase == Phase::ready);
  progress_->setVisible(busy);
  progressText_->setVisible(busy);
  // Only visible while busy, so the generating text appears only in the exporting phase.
  progressText_->setText(state.phase == Phase::saving ? QStringLiteral("正在保存…")
                                                      : QStringLiteral("正在生成…"));
  cancel_->setVisible(busy);
}

}  // namespace orvane

#include "moc_DiagnosticsView.cpp"
