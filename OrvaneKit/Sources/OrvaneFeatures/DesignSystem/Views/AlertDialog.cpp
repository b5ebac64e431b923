#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

namespace {

constexpr int kWidth = 440;

}  // namespace

AlertDialog::AlertDialog(std::string_view title, std::string_view message,
                         std::vector<Button> buttons, QWidget* parent)
    : QDialog(parent),
      title_(new ThemeLabel(QString(), TextStyle::title3, ViewColor::primary(), this)),
      message_(new ThemeLabel(QString(), TextStyle::callout, ViewColor::secondary(), this)) {
  setWindowTitle(qText(title));
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(12);
  column->addWidget(new IconTile("exclamationmark.triangle.fill", ViewColor(Theme::warning),
                                 ViewColor(Theme::warningSoft), 44, this),
                    0, Qt::AlignLeft);
  title_->setTextStyle(TextStyle::title3, QFont::DemiBold);
  title_->setText(title);
  title_->setWordWrap(true);
  title_->setObjectName(QStringLiteral("alert.title"));
  column->addWidget(title_);
  message_->setText(message);
  message_->setWordWrap(true);
  message_->setSelectable(true);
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

QString AlertDialog::title() const { return title_->text(); }

QString AlertDialog::message() const { return message_->text(); }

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
