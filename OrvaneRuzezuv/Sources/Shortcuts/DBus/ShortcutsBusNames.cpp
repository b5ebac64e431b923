/*
 * Maps each ShortcutAction to the CamelCase method name it has on the bus, with one case per
 * enumerator.
 */
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"

namespace orvane::ShortcutsBusNames {

QString methodName(ShortcutAction action) {
  switch (action) {
    case ShortcutAction::getKeyboardStatus:
      return QStringLiteral("GetKeyboardStatus");
    case ShortcutAction::getBattery:
      return QStringLiteral("GetBattery");
    case ShortcutAction::switchProfile:
      return QStringLiteral("SwitchProfile");
    case ShortcutAction::setLightingEffect:
      return QStringLiteral("SetLightingEffect");
    case ShortcutAction::setBrightness:
      return QStringLiteral("SetBrightness");
    case ShortcutAction::turnOffBacklight:
      return QStringLiteral("TurnOffBacklight");
    case ShortcutAction::setLightingSpeed:
      return QStringLiteral("SetLightingSpeed");
    case ShortcutAction::setLightingColor:
      return QStringLiteral("SetLightingColor");
    case ShortcutAction::setSleepTimers:
      return QStringLiteral("SetSleepTimers");
    case ShortcutAction::applyPreset:
      return QStringLiteral("ApplyPreset");
  }
  // Reached only for a value that matches none of the named enumerators, such as one cast from an
  // integer; the caller then gets an empty name.
  return {};
}

}  // namespace orvane::ShortcutsBusNames
