/*
 * Builds a row of profile cards with a hint caption beneath it, and keeps each card in step with a
 * ProfileTabsPresentation. setPresentation ignores an equal presentation and rebuilds the cards
 * only when the profile ids differ in count or order. Otherwise it hands every card its new item
 * and the strip's enabled flag. Each ProfileCard emits select and activate requests with its own
 * id, and the strip forwards them unchanged. Cards paint their own shadow, surface and border, and
 * a private ColorBar paints the profile's lighting colour.
 */
#include "OrvaneFeatures/Configuration/Views/ProfileTabsView.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/ActivityIndicator.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Badge.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {
namespace {

// The shadow, fill and border all use this radius. The border subtracts its half-width from it, so
// its stroke follows the same outer curve.
constexpr double kProfileCardRadius = 12;

// Joins a stem and a profile id into an object name, for example "profile.card." and 3 give
// "profile.card.3". Each card's parts therefore get names that are unique per profile.
QString suffixed(const char* stem, int id) { return QLatin1String(stem) + QString::number(id); }

// The card's colour bar: the profile's colour, a rainbow for random colours,
// a neutral fill where the profile shows no colour.
class ColorBar : public QWidget {
 public:
  // The bar is fixed at six pixels high and stretches across the card. paintEvent rounds its ends
  // with a radius of half that height, which makes a pill.
  explicit ColorBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

  // Copies only the two fields that paintEvent reads, then schedules a repaint.
  void display(const ProfileTabsPresentation::Item& item) {
    hasSwatch_ = item.hasSwatch;
    swatch_ = item.swatch;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF bar(rect());
    // There are three cases. No swatch gives the neutral fill, a swatch with a colour gives that
    // RGB, and a swatch without a colour gives the rainbow.
    if (!hasSwatch_) {
      painter.setBrush(qColor(Theme::neutralFill, appearance(this)));
    } else if (swatch_) {
      painter.setBrush(QColor(swatch_->r, swatch_->g, swatch_->b));
    } else {
      QLinearGradient rainbow(bar.topLeft(), bar.topRight());
      const QColor stops[] = {Qt::red,  Qt::yellow, Qt::green,
                              Qt::cyan, Qt::blue,   QColor(0xA0, 0x40, 0xE0)};
      // index / 5.0 spreads the six stops evenly at 0, 0.2, 0.4, 0.6, 0.8 and 1 across the bar's
      // width.
      for (int index = 0; index < 6; ++index) rainbow.setColorAt(index / 5.0, stops[index]);
      painter.setBrush(rainbow);
    }
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
  }

 private:
  bool hasSwatch_ = false;
  std::optional<LEDColor> swatch_;
};

}  // namespace

// row_ is created without a parent and becomes owned by the vertical layout once it is added to
// it.
ProfileTabsView::ProfileTabsView(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(12);
  layout->addLayout(row_);
  auto* hint = new ThemeLabel(
      QStringLiteral("点选卡片编辑对应配置档；「设为使用中」让键盘立即切换到该配置。"),
      TextStyle::caption, ViewColor::secondary());
  hint->setWordWrap(true);
  layout->addWidget(hint);
}

void ProfileTabsView::setPresentation(const ProfileTabsPresentation& presentation) {
  // Returning early on an equal presentation means repeated updates neither rebuild the cards nor
  // repaint them.
  if (shown_ == presentation) return;
  shown_ = presentation;
  // Cards are reused only when the ids match position by position. For example, ids 1,2,3 against
  // 1,3,2 fail at index 1, and every card is rebuilt.
  bool sameCards = cards_.size() == presentation.items.size();
  for (std::size_t index = 0; sameCards && index < cards_.size(); ++index) {
    sameCards = cards_[index]->id() == presentation.items[index].id;
  }
  if (!sameCards) {
    // deleteLater is used rather than delete, so a card whose own signal led to this call is not
    // destroyed while still inside its handler.
    for (auto* card : cards_) card->deleteLater();
    cards_.clear();
    for (const auto& item : presentation.items) {
      auto* card = new ProfileCard(item.id, this);
      connect(card, &ProfileCard::selectRequested, this, &ProfileTabsView::selectRequested);
      connect(card, &ProfileCard::activateRequested, this, &ProfileTabsView::activateRequested);
      row_->addWidget(card, 1);
      cards_.push_back(card);
    }
  }
  // After the branch above, cards_ has exactly as many entries as presentation.items, so indexing
  // items here stays in range.
  for (std::size_t index = 0; index < cards_.size(); ++index) {
    cards_[index]->setItem(presentation.items[index], presentation.isEnabled);
  }
}

// The id stays fixed for the card's lifetime. setPresentation compares it to decide whether a card
// can be reused.
ProfileCard::ProfileCard(int id, QWidget* parent)
    : QWidget(parent),
      id_(id),
      title_(new ThemeLabel(QString(), TextStyle::headline, ViewColor::primary(), this)),
      badge_(new Badge("使用中", BadgeTone::success, std::nullopt, this)),
      activating_(new ActivityIndicator(14, this)),
      activate_(new ThemeButton("设为使用中", ThemeButton::Style::bordered, this)),
      colorBar_(new ColorBar(this)),
      summary_(new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary(), this)) {
  setObjectName(suffixed("profile.card.", id));
  badge_->setObjectName(suffixed("profile.current.", id));
  activate_->setObjectName(suffixed("profile.activate.", id));
  summary_->setObjectName(suffixed("profile.summary.", id));
  activate_->setControlSize(ThemeButton::Size::small);
  // Ignored lets the summary shrink below its text width. elideSummary then cuts the text to
  // whatever width the layout gives it.
  summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  colorBar_->setAccessibleName(QString());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setMinimumWidth(120);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 13);
  layout->setSpacing(8);
  auto* titleRow = new QHBoxLayout();
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(6);
  titleRow->addWidget(title_, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titleRow->addSpacing(4);
  titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
  titleRow->addWidget(activating_, 0, Qt::AlignVCenter);
  titleRow->addWidget(activate_, 0, Qt::AlignVCenter);
  auto* titleBox = new QWidget(this);
  // The fixed height keeps the title row the same size whichever of the badge, spinner or button
  // is showing.
  titleBox->setFixedHeight(22);
  titleBox->setLayout(titleRow);
  layout->addWidget(titleBox);
  layout->addWidget(colorBar_);
  layout->addWidget(summary_);

  // The button sends the card's id. setItem disables the button while the strip is disabled, which
  // stops activation then.
  connect(activate_, &QPushButton::clicked, this, [this] { Q_EMIT activateRequested(id_); });
}

void ProfileCard::setItem(const ProfileTabsPresentation::Item& item, bool isEnabled) {
  item_ = item;
  isEnabled_ = isEnabled;
  title_->setText(item.title);
  // Exactly one of the badge, spinner and button shows. Active wins, then activating; otherwise
  // the button shows.
  badge_->setVisible(item.isActive);
  activating_->setVisible(!item.isActive && item.isActivating);
  activate_->setVisible(!item.isActive && !item.isActivating);
  activate_->setEnabled(isEnabled);
  // colorBar_ is declared as a QWidget but is always constructed as a ColorBar, which is what
  // makes this cast valid.
  static_cast<ColorBar*>(colorBar_)->display(item);
  // The summary must be elided again here because its text may have changed; resizeEvent handles
  // changes of width.
  elideSummary();
  setAccessibleName(qText(item.title));
  setAccessibleDescription(item.isSelected ? QStringLiteral("编辑中") : QString());
  setCursor(isEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void ProfileCard::elideSummary() {
  auto* label = summary_;
  const QString full =
      qText(item_.summary) + (item_.isSelected ? QStringLiteral(" · 正在编辑") : QString());
  label->setAccessibleName(full);
  // The text is cut to the label's current width. That width can change with the layout, so
  // resizeEvent runs this again.
  label->setText(QFontMetrics(label->font()).elidedText(full, Qt::ElideRight, label->width()));
}

void ProfileCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elideSummary();
}

void ProfileCard::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only if the release lands inside the card, so dragging out cancels it, and only
  // while the card is enabled.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      isEnabled_) {
    Q_EMIT selectRequested(id_);
  }
  // The event is accepted either way, so the release never propagates to the parent.
  event->accept();
}

void ProfileCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance look = appearance(this);
  // The card is inset one pixel on each side and two at the bottom. The extra pixel leaves room
  // for the shadow drawn one pixel lower.
  const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -2);
  painter.setPen(Qt::NoPen);
  // The faint shadow is the card shape in translucent black, shifted down one pixel.
  painter.setBrush(QColor(0, 0, 0, 10));
  painter.drawRoundedRect(card.translated(0, 1), kProfileCardRadius, kProfileCardRadius);
  painter.setBrush(qColor(Theme::surface, look));
  painter.drawRoundedRect(card, kProfileCardRadius, kProfileCardRadius);
  // A selected card gets a 2-pixel brand-coloured border; any other card gets a 0.5-pixel border
  // colour.
  const double width = item_.isSelected ? 2 : 0.5;
  painter.setPen(QPen(qColor(item_.isSelected ? Theme::brand : Theme::border, look), width));
  painter.setBrush(Qt::NoBrush);
  // Insetting by half the pen width keeps the whole stroke inside the card. With width 2 the
  // rectangle shrinks by 1 on each side and the radius becomes 11.
  const double inset = width / 2;
  painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), kProfileCardRadius - inset,
                          kProfileCardRadius - inset);
}

}  // namespace orvane

#include "moc_ProfileTabsView.cpp"
