#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QWidget>

namespace orvane {

class SettingsSwitch;
class ThemeLabel;

// One row of a settings section: a title, an optional description below it
// in the secondary colour (wrapped), and the switch at the trailing edge,
// which carries `id` as its objectName and the title as its accessible name.
class SettingsToggleRow : public QWidget {
  Q_OBJECT

 public:
  SettingsToggleRow(std::string_view title, std::optional<std::string> description,
                    std::string_view id, QWidget* parent = nullptr);

  // Shows the state's value; never reports it.
  void setOn(bool on);
  // The switch alone takes input or not; the texts stay readable.
  void setSwitchEnabled(bool enabled);
  SettingsSwitch* switchButton() const { return switch_; }

 signals:
  void requested(bool on);

 private:
  SettingsSwitch* switch_;
};

}  // namespace orvane
