/*
 * Builds a static welcome page inside a scroll area: the icon with a drop shadow, a centred title
 * and subtitle, a row of numbered step cards and a note with the number of supported models. The
 * widgets are built once in the constructor from the steps it is given. Nothing is updated
 * afterwards, and the background is painted on the viewport.
 */
#include "OrvaneFeatures/App/Views/OnboardingView.hpp"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ApplicationIcon.hpp"
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

namespace OP = OnboardingPresentation;

// The content never gets shorter than this; the scroll area scrolls vertically once the window is
// shorter.
constexpr int kMinimumHeight = 560;
constexpr int kStepsWidth = 720;

// The label has no parent yet; the layout it is added to adopts it.
ThemeLabel* centred(const QString& text, TextStyle style, ViewColor color) {
  auto* label = new ThemeLabel(text, style, color);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

QWidget* stepCard(std::size_t index, const OP::Step& step) {
  auto* card = new CardBackground(14, 18);
  // The index is zero-based and the name counts from one, so the first card is "onboarding.step1".
  card->setObjectName(QStringLiteral("onboarding.step%1").arg(index + 1));
  // Together with the stretch of 1 at each `addWidget` below, the cards share the row's width
  // equally.
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = card->contentLayout();
  column->setSpacing(8);
  column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  column->addWidget(
      new IconTile(step.symbol, ViewColor(Theme::accent), ViewColor(Theme::accentSoft), 34));
  auto* title = new ThemeLabel(qText(OP::stepTitle(index, step)), TextStyle::headline);
  title->setWordWrap(true);
  column->addWidget(title);
  // Shown as it stands, at its full height.
  auto* detail = new ThemeLabel(qText(step.detail), TextStyle::caption, ViewColor::secondary());
  detail->setWordWrap(true);
  column->addWidget(detail);
  // When a neighbouring card with a longer detail makes the row taller, this card's contents stay
  // at its top.
  column->addStretch(1);
  card->setAccessibleName(qText(OP::stepTitle(index, step)));
  card->setAccessibleDescription(qText(step.detail));
  return card;
}

}  // namespace

OnboardingView::OnboardingView(std::vector<OP::Step> steps, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("onboarding"));
  setAccessibleName(QString::fromUtf8(OP::kTitle));
  // The content follows the viewport's width and there is no horizontal scroll bar, so a narrow
  // window reflows the wrapped labels instead of scrolling sideways.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No stop of Tab, where the focus would show nowhere: it holds no control,
  // and the window's minimum height shows it whole.
  setFocusPolicy(Qt::NoFocus);
  // The viewport and content fill nothing themselves, so the background painted in `paintEvent`
  // shows through.
  viewport()->setAutoFillBackground(false);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  content->setMinimumHeight(kMinimumHeight);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(18);
  // Together with the stretch at the end, this centres the whole block vertically when there is
  // spare height.
  column->addStretch(1);

  // The icon with a soft shadow in the brand's dark red.
  QWidget* icon = applicationIcon(112);
  auto* shadow = new QGraphicsDropShadowEffect(icon);
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 8);
  shadow->setColor(QColor(138, 13, 46, 64));
  // The widget takes ownership of the effect.
  icon->setGraphicsEffect(shadow);
  column->addWidget(icon, 0, Qt::AlignHCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  auto* title = centred(QString::fromUtf8(OP::kTitle), TextStyle::title, ViewColor::primary());
  // Sets the same style again, this time with the bold weight.
  title->setTextStyle(TextStyle::title, QFont::Bold);
  title->setObjectName(QStringLiteral("onboarding.title"));
  texts->addWidget(title);
  texts->addWidget(
      centred(QString::fromUtf8(OP::kSubtitle), TextStyle::body, ViewColor::secondary()));
  column->addLayout(texts);

  // At most 720 wide, centred.
  auto* stepRow = new QWidget;
  stepRow->setObjectName(QStringLiteral("onboarding.steps"));
  stepRow->setMaximumWidth(kStepsWidth);
  auto* row = new QHBoxLayout(stepRow);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(14);
  for (std::size_t index = 0; index < steps.size(); ++index) {
    // `AlignTop` keeps each card at its own height instead of all being stretched to the tallest.
    row->addWidget(stepCard(index, steps[index]), 1, Qt::AlignTop);
  }
  column->addWidget(stepRow);

  // The note is given the count of every known keyboard model.
  auto* note = centred(qText(OP::note(KeyboardModel::all().size())), TextStyle::caption,
                       ViewColor::secondary());
  note->setObjectName(QStringLiteral("onboarding.note"));
  column->addWidget(note);
  column->addStretch(1);

  setWidget(content);
}

void OnboardingView::paintEvent(QPaintEvent*) {
  // A scroll area gets its viewport's paint events here, so the painter must paint on the
  // viewport, not on the area itself.
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), qColor(ViewColor(Theme::background), this));
}

}  // namespace orvane

#include "moc_OnboardingView.cpp"
