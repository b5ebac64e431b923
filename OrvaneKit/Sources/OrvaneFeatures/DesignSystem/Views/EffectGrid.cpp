/*
 * Shows a list of effect options as tiles laid row by row across a fixed number of equally
 * stretched columns. setOptions keeps the tiles when only their contents change and presents each
 * option again in place; when the count changes, it rebuilds them all. A tile's checked look comes
 * only from its option's isSelected. A click emits effectSelected with the id of the option now at
 * that tile's position and changes nothing itself, so the owner must send new options for the
 * selection to move.
 */
#include "OrvaneFeatures/DesignSystem/Views/EffectGrid.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>

#include "OrvaneFeatures/DesignSystem/AccessibilityText.hpp"
#include "OrvaneFeatures/DesignSystem/EffectGridModel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ChoiceButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"

namespace orvane {

namespace {

// One tile; the grid's owner decides which one is selected.
class EffectTile : public ChoiceButton {
 public:
  EffectTile(bool compact, QWidget* parent) : ChoiceButton(parent), compact_(compact) {
    // An Ignored width lets the grid's equal column stretches set each tile's width whatever its
    // text; the model's minimum keeps a column from collapsing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(static_cast<int>(EffectGridModel::minimumColumnWidth));
    setFixedHeight(static_cast<int>(EffectGridModel::tileHeight(compact)));
  }

  void present(const EffectOption& option, std::string_view prefix) {
    option_ = option;
    setObjectName(QString::fromStdString(EffectGridModel::tileIdentifier(prefix, option.id)));
    setText(QString::fromStdString(option.name));
    setAccessibleName(text());
    setAccessibleDescription(qText(AccessibilityText::selectedValue(option.isSelected)));
    setChecked(option.isSelected);
    update();
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(nameFont());
    // The text width plus 12 for the side insets, and at least 10: a 50-point name asks for 62.
    return {qMax(qRound(metrics.horizontalAdvance(text())) + 12, 10),
            static_cast<int>(EffectGridModel::tileHeight(compact_))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    // The look follows option_.isSelected, which present also copies into the checked state.
    const bool selected = option_.isSelected;
    const QRectF tile(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(selected ? Theme::accentSoft : Theme::subtleFill, this));
    painter.drawRoundedRect(tile, 10, 10);
    if (selected) {
      painter.setPen(QPen(qColor(Theme::brand, this), 1.5));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
    }
    if (isDown()) {
      painter.setPen(Qt::NoPen);
      // A faint black veil while the tile is pressed.
      painter.setBrush(QColor(0, 0, 0, 18));
      painter.drawRoundedRect(tile, 10, 10);
    }
    if (showsFocusRing()) {
      // Along the edge; on a selected tile inside its outline, parted from
      // it by the tile's fill (the outline is in the ring's colour in the
      // light appearance, and the ring would vanish on it).
      const double outline = selected ? 1.5 + kFocusRingGap : 0;
      // Unselected, the ring's centre line sits half its width inside the edge; selected, it also
      // clears the 1.5-point outline and the gap. The corner radius shrinks by the same inset so
      // that the curves stay parallel.
      const double inset = outline + kFocusRingWidth / 2;
      painter.setPen(focusRingPen());
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);
    }

    // Symbol over name, the pair centred in the tile.
    const QFont nameFont = this->nameFont();
    const QFontMetricsF metrics(nameFont);
    const double symbolFrame = EffectGridModel::symbolHeight(compact_);
    const double spacing = EffectGridModel::labelSpacing(compact_);
    const double block = symbolFrame + spacing + metrics.height();
    // For example, a 72-high tile with a 24 symbol frame, spacing 6 and a 14-high name gives a
    // block of 44 that starts at 14.
    const double top = (tile.height() - block) / 2;
    // A symbol of the body (compact) or title-3 font.
    const double symbolSide = compact_ ? 16 : 20;
    SymbolIcon::paint(painter,
                      QRectF(tile.center().x() - symbolSide / 2,
                             top + (symbolFrame - symbolSide) / 2, symbolSide, symbolSide),
                      option_.symbol,
                      qColor(selected ? ViewColor(Theme::accent) : ViewColor::secondary(), this));
    painter.setFont(nameFont);
    painter.setPen(qColor(selected ? ViewColor(Theme::accent) : ViewColor::primary(), this));
    // The name is inset 4 points on each side and elided with a trailing ellipsis when it is
    // longer.
    const QRectF nameRect(4, top + symbolFrame + spacing, tile.width() - 8, metrics.height());
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, nameRect.width()));
  }

 private:
  // Demi-bold when selected, so sizeHint can grow once a tile is chosen.
  QFont nameFont() const {
    return orvane::font(compact_ ? TextStyle::caption2 : TextStyle::caption,
                        option_.isSelected ? QFont::DemiBold : QFont::Normal);
  }

  bool compact_;
  EffectOption option_;
};

}  // namespace

EffectGrid::EffectGrid(std::int64_t columns, bool compact, std::string_view idPrefix,
                       QWidget* parent)
    : QWidget(parent),
      columns_(std::max<std::int64_t>(columns, 1)),
      compact_(compact),
      idPrefix_(idPrefix),
      grid_(new QGridLayout(this)) {
  const int spacing = static_cast<int>(EffectGridModel::spacing(compact_));
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(spacing);
  grid_->setVerticalSpacing(spacing);
  for (int column = 0; column < columns_; ++column) grid_->setColumnStretch(column, 1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EffectGrid::setOptions(const std::vector<EffectOption>& options) {
  // There is nothing to do only when both the options and the tile count match; a first call with
  // an empty list returns here.
  if (options == options_ && tiles_.size() == options.size()) return;
  // The counts are compared before options_ is replaced.
  const bool sameTiles = options.size() == options_.size();
  options_ = options;
  if (!sameTiles) {
    rebuild();
    return;
  }
  for (std::size_t index = 0; index < options_.size(); ++index) {
    // tiles_ holds only EffectTiles made by rebuild, and the downcast relies on that.
    static_cast<EffectTile*>(tiles_[index])->present(options_[index], idPrefix_);
  }
}

void EffectGrid::rebuild() {
  for (auto* tile : tiles_) {
    grid_->removeWidget(tile);
    // Deleted later, not now: the click that led here may still be running in this tile.
    tile->deleteLater();
  }
  tiles_.clear();
  for (std::size_t index = 0; index < options_.size(); ++index) {
    auto* tile = new EffectTile(compact_, this);
    tile->present(options_[index], idPrefix_);
    // The tile's position is looked up at click time instead of being captured. A tile that is no
    // longer in tiles_ yields the end position, which is not below options_.size(), so nothing is
    // emitted.
    connect(tile, &QAbstractButton::clicked, this, [this, tile] {
      // The tile's current option: tiles are updated in place.
      const auto position =
          static_cast<std::size_t>(std::find(tiles_.begin(), tiles_.end(), tile) - tiles_.begin());
      if (position < options_.size()) Q_EMIT effectSelected(options_[position].id);
    });
    // Placement goes row by row: with 3 columns, index 5 goes to row 1, column 2.
    const auto row = static_cast<int>(static_cast<std::int64_t>(index) / columns_);
    const auto column = static_cast<int>(static_cast<std::int64_t>(index) % columns_);
    grid_->addWidget(tile, row, column);
    // Widgets added to a parent that is already shown stay hidden until they are shown.
    tile->setVisible(true);
    tiles_.push_back(tile);
  }
}

}  // namespace orvane

#include "moc_EffectGrid.cpp"
