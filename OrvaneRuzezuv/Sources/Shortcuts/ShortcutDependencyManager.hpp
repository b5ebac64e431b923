#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "OrvaneCore/Automation/KeyboardAutomation.hpp"

namespace orvane {

// Where the shortcut actions and entity queries find keyboard automation.
// Whoever offers the shortcuts (the application's bus side) makes one and
// hands it to them through their constructors, before the composition root
// that registers its automation here exists; the actions look the automation
// up each time they run, so they never hold a service of their own and reach
// keyboards through the same services as the control socket and the tray
// panel. Safe to use from any thread.
class ShortcutDependencyManager {
 public:
  // Registers the automation, replacing an earlier one.
  void add(KeyboardAutomation automation);

  // The registered automation. Throws IntentFailure "键盘服务尚未就绪，请稍后再试"
  // while none is registered.
  KeyboardAutomation automation() const;

 private:
  mutable std::mutex mutex_;
  std::optional<KeyboardAutomation> automation_;
};

// An action's or query's dependency on keyboard automation: the manager it
// reads, not the automation itself, so that the value is taken when an
// operation runs, not when the action is made.
class AutomationDependency {
 public:
  explicit AutomationDependency(std::shared_ptr<ShortcutDependencyManager> manager)
      : manager_(std::move(manager)) {}

  // The registered automation; IntentFailure while none is.
  KeyboardAutomation get() const { return manager_->automation(); }

  const std::shared_ptr<ShortcutDependencyManager>& manager() const { return manager_; }

  friend bool operator==(const AutomationDependency&, const AutomationDependency&) = default;

 private:
  std::shared_ptr<ShortcutDependencyManager> manager_;
};

}  // namespace orvane
