/*
 * Builds a collapsible section for one option group: a focusable header button holding the
 * chevron, name, badge and changed count, above a content panel with the detail text and a column
 * of OptionRowView rows. Clicking the header flips expanded_, and applyExpansion shows or hides
 * the content and swaps the chevron and the accessible description. setGroup copies the
 * presentation in, updates the header texts, and resizes rows_ to the option count, reusing
 * existing rows and giving each its option. setGroup never touches expanded_, so re-rendering a
 * group leaves it open or closed as the user left it.
 */
#include "OrvaneFeatures/CustomFirmware/Views/OptionGroupView.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/CustomFirmware/Views/ExperimentalBadge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

// The clickable header row; its labels let the clicks through to it.
class DisclosureHeader final : public KeyboardFocus<QAbstractButton> {
 public:
  DisclosureHeader() {
    // Its labels take their colours from the window roles, as anywhere else.
    setBackgroundRole(QPalette::Window);
    setCursor(Qt::PointingHandCursor);
    // TabFocus: the header is reached with Tab but does not take focus when clicked.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The header has no fill of its own and paints only the focus ring, so without the ring
    // nothing is drawn.
    if (!showsFocusRing()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(focusRingPen());
    // The rectangle is inset by 1 so the ring's pen stays inside the widget's rect.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
  }
};

}  // namespace

OptionGroupView::OptionGroupView(bool initiallyExpanded, OptionRowView::OnSelect onSelect,
                                 QWidget* parent)
    : QWidget(parent),
      onSelect_(std::move(onSelect)),
      expanded_(initiallyExpanded),
      header_(new DisclosureHeader),
      chevron_(new SymbolView("chevron.right", 11, ViewColor::secondary())),
      name_(new ThemeLabel(QString(), TextStyle::headline)),
      badge_(new ExperimentalBadge),
      changed_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      content_(new QWidget),
      detail_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary())),
      rowsLayout_(new QVBoxLayout()) {
  for (QWidget* child : {static_cast<QWidget*>(chevron_), static_cast<QWidget*>(name_),
                         static_cast<QWidget*>(badge_), static_cast<QWidget*>(changed_)}) {
    // These children ignore the mouse, so a press anywhere on the row lands on the header button
    // and toggles it.
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 2, 0, 2);
  headerRow->setSpacing(8);
  headerRow->addWidget(chevron_, 0, Qt::AlignVCenter);
  headerRow->addWidget(name_, 0, Qt::AlignVCenter);
  headerRow->addWidget(badge_, 0, Qt::AlignVCenter);
  headerRow->addWidget(changed_, 0, Qt::AlignVCenter);
  headerRow->addStretch(1);
  // Nothing here disables the header, so it still toggles while setGroup has disabled the rows.
  connect(header_, &QAbstractButton::clicked, this, [this] {
    expanded_ = !expanded_;
    applyExpansion();
  });

  detail_->setWordWrap(true);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(10);
  auto* contentColumn = new QVBoxLayout(content_);
  // A left inset of 19 is the chevron's 11 plus the header spacing of 8, which lines the detail
  // and rows up under the group name.
  contentColumn->setContentsMargins(19, 6, 0, 4);
  contentColumn->setSpacing(10);
  contentColumn->addWidget(detail_);
  contentColumn->addLayout(rowsLayout_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(content_);
  // Runs once so that the starting value of expanded_ is shown before any click.
  applyExpansion();
}

void OptionGroupView::setGroup(const OptionGroupPresentation& group, bool isDisabled) {
  group_ = group;
  // Each header is findable by its group id through this object name.
  header_->setObjectName(QStringLiteral("custom.group.") + qText(group.id));
  name_->setText(group.name);
  header_->setAccessibleName(name_->text());
  const bool experimental = group.isExperimental();
  badge_->setVisible(experimental);
  const int changed = group.changedCount();
  // With 3 changed options this reads "已改 3 项"; the label is hidden when the count is 0.
  changed_->setText("已改 " + std::to_string(changed) + " 项");
  changed_->setVisible(changed > 0);
  detail_->setText(group.detail.value_or(""));
  detail_->setVisible(group.detail.has_value());

  // One row per option, kept in place while the options stay the same.
  while (rows_.size() > group.options.size()) {
    // Unparenting takes the row off screen and out of the layout at once. deleteLater defers
    // destruction because the dropped row may be the one whose choice led to this call.
    rows_.back()->setParent(nullptr);
    rows_.back()->deleteLater();
    rows_.pop_back();
  }
  while (rows_.size() < group.options.size()) {
    // New rows share the group's onSelect_ and are appended, so a row's index always equals its
    // option's index.
    rows_.push_back(new OptionRowView(onSelect_));
    rowsLayout_->addWidget(rows_.back());
  }
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    // A row shows its own experimental badge only when the group's badge is hidden.
    rows_[index]->setOption(group.options[index], !experimental, isDisabled);
  }
}

void OptionGroupView::applyExpansion() {
  content_->setVisible(expanded_);
  chevron_->setSymbol(expanded_ ? "chevron.down" : "chevron.right");
  header_->setAccessibleDescription(expanded_ ? QStringLiteral("已展开")
                                              : QStringLiteral("已折叠"));
}

}  // namespace orvane

#include "moc_OptionGroupView.cpp"
