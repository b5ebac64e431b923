#pragma once

#include <filesystem>

#include <QDialog>

#include "Shell/AccessGuidance.hpp"

class QPlainTextEdit;

namespace orvane {

// Where the key tester and the menus send a user whose keyboards cannot be
// opened: the udev rule that grants the user at the seat access to ORVANE
// keyboards (and nothing else), what it grants, and the commands that
// install it, which the user copies into a terminal. It changes nothing
// itself: installing a system rule is the administrator's decision.
//
// objectName "accessSettings"; the rule and the commands are read-only
// text ("accessSettings.rule", "accessSettings.commands"), "accessSettings.copy"
// copies the commands.
class AccessSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AccessSettingsDialog(const AccessGuidance& guidance, QWidget* parent = nullptr);

  // The guidance for this program: the rule it carries, and the installed
  // rule beside `executableDirectory` when the installation laid one out.
  static AccessGuidance guidance(const std::filesystem::path& executableDirectory);

  // Opens the one dialog of the application (or brings it forward); from
  // any thread.
  static void present(const std::filesystem::path& executableDirectory);
};

}  // namespace orvane
