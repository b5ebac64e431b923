/*
 * A warning line with an optional button that opens the keyboard access settings. The owner gives
 * the click callback once at construction and, with each setNotice, the text and whether the
 * button shows; the button stays hidden until a notice asks for it.
 */
#include "OrvaneFeatures/MenuBar/Views/ErrorNotice.hpp"

#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"

namespace orvane {

ErrorNotice::ErrorNotice(std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent),
      message_(new SymbolLabel("", "exclamationmark.triangle", TextStyle::caption,
                               ViewColor(Theme::warning), this)),
      // The guidance names the udev rule that grants access to the keyboards.
      button_(new ThemeButton("查看键盘访问权限设置", ThemeButton::Style::bordered, this)) {
  message_->setObjectName(QStringLiteral("menubar.error"));
  message_->textLabel()->setWordWrap(true);
  // The symbol stays beside the first line of a wrapped message.
  if (auto* row = qobject_cast<QBoxLayout*>(message_->layout())) {
    row->setAlignment(message_->symbolView(), Qt::AlignTop);
  }
  button_->setObjectName(QStringLiteral("menubar.openSettings"));
  button_->setControlSize(ThemeButton::Size::small);
  // The callback is moved into the slot; an empty function makes the click do nothing.
  connect(button_, &QAbstractButton::clicked, this, [onOpenSettings = std::move(onOpenSettings)] {
    if (onOpenSettings) onOpenSettings();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(message_);
  // Left-aligned, so the button keeps its own width instead of spanning the notice.
  layout->addWidget(button_, 0, Qt::AlignLeft);
  button_->hide();
}

// Each call replaces both the text and the button's visibility, so a notice without the button
// hides one left by the previous notice.
void ErrorNotice::setNotice(std::string_view message, bool showsSettingsButton) {
  message_->setText(message);
  button_->setVisible(showsSettingsButton);
}

}  // namespace orvane

#include "moc_ErrorNotice.cpp"
