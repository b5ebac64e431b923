/*
 * Guards one registered automation with a mutex: add replaces it, and automation() copies it out
 * under the lock or throws IntentFailure while none is registered.
 */
#include "Shortcuts/ShortcutDependencyManager.hpp"

#include "Shortcuts/IntentFailure.hpp"

namespace orvane {

void ShortcutDependencyManager::add(KeyboardAutomation automation) {
  std::lock_guard lock(mutex_);
  automation_.emplace(std::move(automation));
}

KeyboardAutomation ShortcutDependencyManager::automation() const {
  std::lock_guard lock(mutex_);
  if (!automation_) throw IntentFailure("键盘服务尚未就绪，请稍后再试");
  return *automation_;
}

}  // namespace orvane
