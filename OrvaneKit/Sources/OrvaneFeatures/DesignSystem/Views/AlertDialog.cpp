#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <vector>

#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

constexpr int kWidth = 440;
constexpr int kMargin = 22;
// Lines the heading and the message take at most, so that the dialog stays
// on a screen with its buttons in reach whatever names they hold.
constexpr int kTitleLines = 5;
constexpr int kMessageLines = 14;

// Shows `text` in `label`, wrapped (a word too long for a line broken
// anywhere) in at most `lines` lines of the dialog's text width: whole where
// it fits, else with its middle given up for "…", so that both the start and
// the end of a question stay, and whole in the tooltip. Assistive
// technology reads it whole either way.
void showWithin(ThemeLabel* label, const QString& text, int lines) {
  label->setBreaksLongWords(true);
  const int width = kWidth - 2 * kMargin;
  const int room = lines * QFontMetrics(label->font()).lineSpacing();
  const auto fits = [&](const QString& shown) {
    label->setText(shown.toStdString());
    return label->heightForWidth(width) <= room;
  };
  if (!fits(text)) {
    // Cut between characters, never inside one.
    std::vector<qsizetype> bounds;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = characters.toNextBoundary(); at > 0 && at < text.size();
         at = characters.toNextBoundary()) {
      bounds.push_back(at);
    }
    const auto shortened = [&](std::size_t kept) {
      if (kept == 0) return QStringLiteral("…");
      return text.left(bounds[kept - 1]) + QStringLiteral("…") +
             text.mid(bounds[bounds.size() - kept]);
    };
    // The most characters kept at each end that still fit.
    std::size_t low = 0;
    std::size_t high = bounds.size() / 2;
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (fits(shortened(middle))) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    label->setText(shortened(low).toStdString());
    label->setToolTip(plainToolTip(text.toStdString()));
  }
  label->setAccessibleName(text);
}

}  // namespace

AlertDialog::AlertDialog(std::string_view title, std::string_view message,
                         std::vector<Button> buttons, QWidget* parent)
    : QDialog(parent),
      title_(new ThemeLabel(QString(), TextStyle::title3, ViewColor::primary(), this)),
      message_(new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary(), this)),
      titleText_(qText(title)),
      messageText_(qText(message)) {
  setWindowTitle(titleText_);
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  column->setSpacing(12);
  column->addWidget(new IconTile("exclamationmark.triangle.fill", ViewColor(Theme::warning),
                                 ViewColor(Theme::warningSoft), 44, this),
                    0, Qt::AlignLeft);
  title_->setTextStyle(TextStyle::title3, QFont::DemiBold);
  title_->setWordWrap(true);
  showWithin(title_, titleText_, kTitleLines);
  title_->setObjectName(QStringLiteral("alert.title"));
  column->addWidget(title_);
  message_->setWordWrap(true);
  message_->setSelectable(true);
  showWithin(message_, messageText_, kMessageLines);
  message_->setObjectName(QStringLiteral("alert.message"));
  message_->setVisible(!message.empty());
  column->addWidget(message_);
  // Room the window gives beyond the texts goes above the buttons.
  column->addStretch(1);
  column->addSpacing(4);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  std::vector<ThemeButton*> shownOrder;
  for (std::size_t index = 0; index < buttons.size(); ++index) {
    const Button& button = buttons[index];
    const auto style = button.role == AlertButtonRole::destructive ? ThemeButton::Style::destructive
                                                                   : ThemeButton::Style::bordered;
    auto* control = new ThemeButton(button.title, style, this);
    control->setObjectName(QStringLiteral("alert.button.%1").arg(index));
    // Only the cancel button takes Return, whichever button has the focus.
    control->setAutoDefault(false);
    if (button.role == AlertButtonRole::cancel && default_ == nullptr) {
      control->setDefault(true);
      default_ = control;
    }
    connect(control, &QAbstractButton::clicked, this, [this, index] {
      // The answer may take the dialog's window away with it.
      const QPointer<AlertDialog> self(this);
      Q_EMIT answered(static_cast<int>(index));
      if (self) accept();
    });
    buttons_.push_back(control);
    if (button.role == AlertButtonRole::cancel) {
      shownOrder.insert(shownOrder.begin(), control);
    } else {
      shownOrder.push_back(control);
    }
  }
  // Cancel first, the action last, where a reader ends.
  for (ThemeButton* control : shownOrder) row->addWidget(control);
  column->addLayout(row);
}

QString AlertDialog::title() const { return titleText_; }

QString AlertDialog::message() const { return messageText_; }

void AlertDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // As high as the wrapped texts need at the dialog's width.
  const int height = heightForWidth(width());
  resize(width(), height > 0 ? height : sizeHint().height());
  // The button that Return and Space press holds the focus from the start,
  // and shows it.
  if (default_ != nullptr) default_->setFocus(Qt::OtherFocusReason);
}

void AlertDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

}  // namespace orvane

#include "moc_AlertDialog.cpp"
