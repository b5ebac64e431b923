#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "OrvaneFeatures/Settings/AutomationPresentation.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

namespace orvane {

class SettingsToggleRow;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The automation tab: the command line (switch, the tool's link with install
// and remove, activity, control socket) and MCP (switch, activity, Claude
// Desktop registration, the Claude Code command and the JSON configuration
// to copy) once the entry points' state is loaded; the shortcut actions on
// the session bus with a call to copy; and the outcome line of the last
// setup step or copy. It scrolls when taller than its 600.
class AutomationSettings : public QWidget {
  Q_OBJECT

 public:
  explicit AutomationSettings(SettingsStore store, QWidget* parent = nullptr);

  // 600 high, scrolling what does not fit; it may be made smaller. Its
  // height does not follow its width: what wraps scrolls.
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), 600}; }
  bool hasHeightForWidth() const override { return false; }
  QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 200}; }

 private:
  void render();
  // Puts `text` on the clipboard (replacing what it held), then reports it.
  void copy(const std::optional<std::string>& text, const char* label);

  SettingsStore store_;
  Observation observation_;
  std::optional<AutomationPresentation> shown_;

  QWidget* commandLineSection_;
  QWidget* mcpSection_;
  QWidget* noticeSection_;
  SettingsToggleRow* commandLine_;
  ThemeLabel* toolStatus_;
  ThemeButton* install_;
  ThemeButton* uninstall_;
  ThemeLabel* commandLineActivity_;
  ThemeLabel* endpoint_;
  SettingsToggleRow* mcp_;
  ThemeLabel* mcpActivity_;
  ThemeLabel* claudeDesktop_;
  ThemeButton* register_;
  ThemeLabel* claudeCode_;
  ThemeButton* copyCommand_;
  ThemeButton* copyJSON_;
  SymbolLabel* notice_;
};

}  // namespace orvane
