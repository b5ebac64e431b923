/*
 * Draws the variants of the chosen definition as a column of hand-painted rows, with the create,
 * duplicate and delete buttons below them, and hands every click to onAction. setContent is the
 * only way in. It keeps the presentation rows in rows_, reuses row widgets by position, adds or
 * removes widgets to match the row count, and sets each row's checked state from the selection.
 * Clicks never change what is shown: a row stays checked or unchecked until the owner calls
 * setContent again. Each row's click handler looks up its row's id when the click happens, so a
 * reused widget reports the variant it shows at that moment.
 */
#include "OrvaneFeatures/CustomFirmware/Views/VariantListView.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {
namespace {

// kVariantPadding is the inset on every side of a row, kLineSpacing the gap between the name line
// and the summary line, and kDot the diameter of the unsaved-changes dot.
constexpr double kVariantPadding = 8;
constexpr double kLineSpacing = 2;
constexpr double kDot = 6;
constexpr const char* kInstalledText = "已写入";

// One variant: drawn as one piece so that a long name or summary is cut to
// its line with an ellipsis. It shows the selection it is given; a click
// does not select it by itself.
class VariantRow final : public KeyboardFocus<QAbstractButton> {
 public:
  // The row is checkable so that isChecked() can hold the selection for paintEvent. TabFocus lets
  // keyboard users reach it without a mouse click taking focus.
  VariantRow() {
    setObjectName(QStringLiteral("custom.variant.row"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // The accessible name joins name, summary and the installed and unsaved markers with a
  // full-width comma, and leaves out a marker when its flag is off.
  void setRow(const VariantRowPresentation& row, bool selected) {
    row_ = row;
    setChecked(selected);
    setAccessibleName(
        qText(row.name) + QStringLiteral("，") + qText(row.summary) +
        (row.isInstalled ? QStringLiteral("，") + QString::fromUtf8(kInstalledText) : QString()) +
        (row.hasUnsavedChanges ? QStringLiteral("，未保存") : QString()));
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    updateGeometry();
    update();
  }

  // Height is the padding at both ends plus one name line, the spacing and one caption line,
  // rounded up. With a name line of 17 and a caption line of 14 that is 16 + 17 + 2 + 14 = 49. The
  // width of 200 is only a hint, because the row expands horizontally.
  QSize sizeHint() const override {
    const double height = kVariantPadding * 2 + QFontMetricsF(nameFont()).height() + kLineSpacing +
                          QFontMetricsF(orvane::font(TextStyle::caption)).height();
    return {200, static_cast<int>(std::ceil(height))};
  }

 protected:
  // The row stays as the owner set it until the owner's state says otherwise.
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    // The half-pixel inset keeps the rounded outline and focus ring inside the widget and on pixel
    // centres.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The selection fill takes precedence over the pressed fill. The focus ring is drawn over
    // either one.
    if (isChecked()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qColor(Theme::brand, look, 0.15));
      painter.drawRoundedRect(frame, 6, 6);
    } else if (isDown()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(qColor(Theme::neutralFill, look));
      painter.drawRoundedRect(frame, 6, 6);
    }
    if (showsFocusRing()) {
      painter.setPen(focusRingPen());
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(frame, 6, 6);
    }
    // Opacity is set after the background, so only the badge and the text are dimmed on a disabled
    // row.
    const double opacity = isEnabled() ? 1.0 : 0.5;
    painter.setOpacity(opacity);

    // The badge at the trailing edge, aligned with the name's line.
    const QFont nameFontValue = nameFont();
    const QFontMetricsF nameMetrics(nameFontValue);
    // right is the end of the name's area. The badge takes its width plus an 8-point gap from it.
    double right = width() - kVariantPadding;
    if (row_.isInstalled) {
      const QFont badgeFont = orvane::font(TextStyle::caption2, QFont::Bold);
      const QFontMetricsF badgeMetrics(badgeFont);
      const QString text = QString::fromUtf8(kInstalledText);
      // The capsule is 12 wider and 4 taller than its text, and its corner radius is half its
      // height, which gives it round ends.
      const QSizeF size(badgeMetrics.horizontalAdvance(text) + 12, badgeMetrics.height() + 4);
      const QRectF capsule(right - size.width(), kVariantPadding, size.width(), size.height());
      painter.setPen(Qt::NoPen);
      painter.setBrush(qColor(Theme::success, look, 0.2));
      painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
      painter.setFont(badgeFont);
      painter.setPen(qColor(Theme::success, look));
      painter.drawText(capsule, Qt::AlignCenter, text);
      right = capsule.left() - 8;
    }

    const double left = kVariantPadding;
    // An unsaved row gives up the dot and its 4-point gap. The width is clamped at zero before
    // eliding. Example: width 200 with no badge gives right = 192 and nameWidth = 184, or 174 with
    // the dot.
    double nameWidth = right - left;
    if (row_.hasUnsavedChanges) nameWidth -= kDot + 4;
    const QString name =
        nameMetrics.elidedText(qText(row_.name), Qt::ElideRight, std::max(0.0, nameWidth));
    const double nameHeight = nameMetrics.height();
    painter.setFont(nameFontValue);
    painter.setPen(qColor(ViewColor::primary(), this));
    painter.drawText(QRectF(left, kVariantPadding, nameWidth, nameHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, name);
    if (row_.hasUnsavedChanges) {
      // The dot follows the elided name's actual advance, not the end of the field, so it sits
      // right after a short name.
      const double x = left + nameMetrics.horizontalAdvance(name) + 4;
      painter.setPen(Qt::NoPen);
      painter.setBrush(qColor(Theme::warning, look));
      painter.drawEllipse(QRectF(x, kVariantPadding + (nameHeight - kDot) / 2, kDot, kDot));
    }
    const QFont summaryFont = orvane::font(TextStyle::caption);
    const QFontMetricsF summaryMetrics(summaryFont);
    // The summary uses the full inner width, because the badge only occupies the name's line.
    const double summaryWidth = width() - 2 * kVariantPadding;
    painter.setFont(summaryFont);
    painter.setPen(qColor(ViewColor::secondary(), this));
    painter.drawText(QRectF(left, kVariantPadding + nameHeight + kLineSpacing, summaryWidth,
                            summaryMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     summaryMetrics.elidedText(qText(row_.summary), Qt::ElideRight, summaryWidth));
  }

 private:
  static QFont nameFont() { return orvane::font(TextStyle::body, QFont::Medium); }

  VariantRowPresentation row_;
};

// The tooltip also serves as the accessible name, and the identifier becomes the object name.
ThemeButton* iconButton(const char* symbol, const char* tooltip, const char* identifier) {
  auto* button = new ThemeButton("", ThemeButton::Style::bordered);
  button->setSymbol(std::string(symbol));
  button->setControlSize(ThemeButton::Size::small);
  button->setToolTip(QString::fromUtf8(tooltip));
  button->setAccessibleName(QString::fromUtf8(tooltip));
  button->setObjectName(QString::fromUtf8(identifier));
  return button;
}

}  // namespace

VariantListView::VariantListView(OnAction onAction, QWidget* parent)
    : QWidget(parent),
      onAction_(std::move(onAction)),
      rowsLayout_(new QVBoxLayout()),
      create_(iconButton("plus", "新建方案", "custom.variant.new")),
      duplicate_(iconButton("plus.square.on.square", "复制方案", "custom.variant.duplicate")),
      delete_(iconButton("trash", "删除方案", "custom.variant.delete")) {
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(6);
  auto* actions = new QHBoxLayout();
  actions->setContentsMargins(0, 4, 0, 0);
  actions->setSpacing(6);
  actions->addWidget(create_);
  actions->addWidget(duplicate_);
  actions->addWidget(delete_);
  actions->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addLayout(rowsLayout_);
  layout->addLayout(actions);
  layout->addStretch(1);

  // An empty onAction makes every click a no-op, not a call to an empty function.
  const auto report = [this](VariantListAction action) {
    if (onAction_) onAction_(action);
  };
  connect(create_, &QAbstractButton::clicked, this,
          [report] { report({VariantListAction::Create{}}); });
  connect(duplicate_, &QAbstractButton::clicked, this,
          [report] { report({VariantListAction::Duplicate{}}); });
  connect(delete_, &QAbstractButton::clicked, this,
          [report] { report({VariantListAction::Delete{}}); });
}

void VariantListView::setContent(const std::vector<VariantRowPresentation>& rows,
                                 const std::optional<UUID>& selection, bool canEdit,
                                 bool canModifySelection) {
  // rows_ is kept so that click handlers can find a row's id when the click happens, not when the
  // handler was connected.
  rows_ = rows;
  // A row that goes may be the one whose click led here: it leaves the list at
  // once and is deleted once that click is handled.
  while (rowButtons_.size() > rows.size()) {
    rowButtons_.back()->setParent(nullptr);
    rowButtons_.back()->deleteLater();
    rowButtons_.pop_back();
  }
  // A new widget captures its fixed position. Its handler reads rows_[index] on each click, so
  // after later calls it reports whichever variant now occupies that position. The bounds check
  // covers a click that arrives after the list has shrunk.
  while (rowButtons_.size() < rows.size()) {
    auto* row = new VariantRow;
    const std::size_t index = rowButtons_.size();
    connect(row, &QAbstractButton::clicked, this, [this, index] {
      if (index < rows_.size() && onAction_) {
        onAction_({VariantListAction::Select{rows_[index].id}});
      }
    });
    rowButtons_.push_back(row);
    rowsLayout_->addWidget(row);
  }
  for (std::size_t index = 0; index < rows.size(); ++index) {
    // Every entry in rowButtons_ is created as a VariantRow in the loop above, which is what this
    // cast relies on.
    auto* row = static_cast<VariantRow*>(rowButtons_[index]);
    // An empty selection matches no id, so no row is checked.
    row->setRow(rows[index], selection == rows[index].id);
    // canEdit enables or disables every row together. Selecting a variant is never enabled apart
    // from editing.
    row->setEnabled(canEdit);
  }
  create_->setEnabled(canEdit);
  duplicate_->setEnabled(canModifySelection);
  delete_->setEnabled(canModifySelection);
}

}  // namespace orvane

#include "moc_VariantListView.cpp"
