/*
 * Shows a collapsible card that lists a keyboard's HID interfaces and raw dumps of the vendor
 * read. render stores the interface summaries and a copy of the vendor snapshot. When either one
 * changed, render marks the content unbuilt, and it rebuilds right away only if the panel is
 * expanded. Otherwise the rebuild waits for the next toggle that opens the panel. rebuild adds one
 * block per interface, then a divider and labelled monospaced dumps, but only when a snapshot is
 * stored.
 */
#include "OrvaneFeatures/DeviceInfo/Views/RawDataPanel.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ClearLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ColumnLayout.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/KeyboardFocus.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DeviceInfo/DeviceInfoPresentation.hpp"

namespace orvane {

namespace {

namespace DIP = DeviceInfoPresentation;

constexpr double kRawDataRadius = 12;
constexpr int kRawDataPadding = 14;

// The toggle line: a button that draws nothing itself but the focus ring,
// its label and chevron being children, so that they follow the palette
// like every other text.
class ToggleLine : public KeyboardFocus<QAbstractButton> {
 public:
  // The toggle line is a button whose label and chevron are separate child widgets.
  ToggleLine() {
    setCursor(Qt::PointingHandCursor);
    // A button's children would draw in the button text colour; these are
    // texts on the card.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
  }

 protected:
  // Only the focus ring is painted here. The title and chevron paint themselves as children.
  void paintEvent(QPaintEvent*) override { paintFocusRingAlongEdge(4); }
};

// Every label is selectable so its text can be copied. For monospaced labels, the style hint lets
// Qt fall back to some fixed-pitch font when no family named "monospace" exists.
ThemeLabel* text(const std::string& value, TextStyle style, ViewColor color,
                 bool monospaced = false, QFont::Weight weight = QFont::Normal) {
  auto* label = new ThemeLabel(QString(), style, color);
  label->setTextStyle(style, weight);
  label->setText(value);
  label->setSelectable(true);
  if (monospaced) {
    QFont mono = label->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    label->setFont(mono);
  }
  return label;
}

// Returns the container and hands its column layout back through `layout`, so callers can fill the
// layout while adding the box elsewhere.
QWidget* stack(int spacing, QVBoxLayout** layout) {
  auto* box = new QWidget;
  *layout = columnLayout(box, spacing);
  return box;
}

}  // namespace

// content_ is initialised by calling stack, which writes contentLayout_ through a pointer.
// contentLayout_ has no initialiser of its own, so that value survives. Giving it a default
// initialiser would overwrite the pointer with the later-initialised value.
RawDataPanel::RawDataPanel(QWidget* parent)
    : CardBackground(kRawDataRadius, kRawDataPadding, parent),
      toggle_(new ToggleLine),
      chevron_(new SymbolView("chevron.right", 12, ViewColor::secondary())),
      content_(stack(10, &contentLayout_)) {
  // contentLayout() is the card's own column, which holds the toggle and content_. contentLayout_
  // is the inner column of content_ that rebuild fills.
  QVBoxLayout* layout = contentLayout();
  layout->setSpacing(12);

  // The whole line is the button: the title, free space and the chevron.
  toggle_->setObjectName(QStringLiteral("info.raw.toggle"));
  auto* line = new QHBoxLayout(toggle_);
  line->setContentsMargins(0, 0, 0, 0);
  auto* title = new ThemeLabel(QStringLiteral("HID 接口与协议原始数据"), TextStyle::body,
                               ViewColor(Theme::accent));
  // The title and chevron let mouse events through, so a click anywhere on the line reaches the
  // toggle button.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(title);
  line->addStretch(1);
  line->addWidget(chevron_);
  // The toggle line is kept at least as tall as its title.
  toggle_->setMinimumHeight(title->sizeHint().height());
  toggle_->setAccessibleName(QStringLiteral("HID 接口与协议原始数据"));
  connect(toggle_, &QAbstractButton::clicked, this, &RawDataPanel::toggle);
  layout->addWidget(toggle_);
  layout->addWidget(content_);
  // The panel starts collapsed, matching expanded_ being false and the "已收起" description.
  content_->hide();
  toggle_->setAccessibleDescription(QStringLiteral("已收起"));
}

// Each click flips the chevron, the accessible description and the content's visibility together.
// Opening the panel builds the content only if render left it unbuilt.
void RawDataPanel::toggle() {
  expanded_ = !expanded_;
  chevron_->setSymbol(expanded_ ? "chevron.down" : "chevron.right");
  toggle_->setAccessibleDescription(expanded_ ? QStringLiteral("已展开")
                                              : QStringLiteral("已收起"));
  if (expanded_ && !built_) rebuild();
  content_->setVisible(expanded_);
}

void RawDataPanel::render(const DeviceInfoFeature::State& state) {
  const VendorSnapshot* snapshot = state.vendor.value();
  // The snapshot is copied so the next render can compare by value, not by a pointer into the
  // state.
  std::optional<VendorSnapshot> shown = snapshot ? std::optional(*snapshot) : std::nullopt;
  // An unbuilt panel never takes this early return. A built one returns only when both the
  // interfaces and the snapshot are equal to the stored ones.
  if (built_ && interfaces_ == state.keyboard.interfaces && snapshot_ == shown) return;
  interfaces_ = state.keyboard.interfaces;
  snapshot_ = std::move(shown);
  // Clearing built_ makes the next expansion rebuild from the stored values.
  built_ = false;
  // Built only while it shows: a collapsed panel costs nothing per read.
  if (expanded_) rebuild();
}

void RawDataPanel::rebuild() {
  built_ = true;
  clearLayout(*contentLayout_);
  for (const auto& interface : interfaces_) {
    const DIP::InterfaceBlock block = DIP::interfaceBlock(interface);
    QVBoxLayout* lines = nullptr;
    QWidget* box = stack(3, &lines);
    lines->addWidget(
        text(block.usages, TextStyle::callout, ViewColor::primary(), false, QFont::Medium));
    lines->addWidget(text(block.sizes, TextStyle::caption, ViewColor::secondary()));
    for (const auto& collection : block.collections) {
      lines->addWidget(text(collection, TextStyle::caption, ViewColor::secondary(), true));
    }
    contentLayout_->addWidget(box);
  }
  // Without a stored snapshot the panel shows only the interface blocks, with no divider.
  if (!snapshot_) return;
  contentLayout_->addWidget(new Divider);  // between the interfaces and the dumps
  QVBoxLayout* dumps = nullptr;
  QWidget* box = stack(8, &dumps);
  box->setObjectName(QStringLiteral("info.raw.content"));
  for (const auto& block : DIP::dumpBlocks(*snapshot_)) {
    dumps->addWidget(
        text(block.label, TextStyle::caption, ViewColor::primary(), false, QFont::Bold));
    dumps->addWidget(text(block.dump, TextStyle::caption, ViewColor::primary(), true));
  }
  contentLayout_->addWidget(box);
}

}  // namespace orvane

#include "moc_RawDataPanel.cpp"
