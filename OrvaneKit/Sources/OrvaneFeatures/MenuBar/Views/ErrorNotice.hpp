#pragma once

#include <functional>
#include <string_view>

#include <QWidget>

namespace orvane {

class SymbolLabel;
class ThemeButton;

// The panel's error line in the warning colour, wrapped; with the button
// that opens the guidance for the keyboards' access when the error is the
// missing permission.
class ErrorNotice : public QWidget {
  Q_OBJECT

 public:
  explicit ErrorNotice(std::function<void()> onOpenSettings, QWidget* parent = nullptr);

  void setNotice(std::string_view message, bool showsSettingsButton);

  SymbolLabel* messageLabel() const { return message_; }
  ThemeButton* settingsButton() const { return button_; }

 private:
  SymbolLabel* message_;
  ThemeButton* button_;
};

}  // namespace orvane
