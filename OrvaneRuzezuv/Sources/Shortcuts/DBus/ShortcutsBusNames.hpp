#pragma once

#include <QString>

#include "Shortcuts/ShortcutAction.hpp"

// Where the shortcut actions live on the session bus, and the errors they
// answer with. The service name is the application identifier, which also
// names the program's desktop file.
namespace orvane::ShortcutsBusNames {

inline const QString service = QStringLiteral("com.orvane.OrvaneRuzezuv");
inline const QString objectPath = QStringLiteral("/com/orvane/OrvaneRuzezuv/Shortcuts");
inline const QString interface = QStringLiteral("com.orvane.OrvaneRuzezuv.Shortcuts");

// Keyboard automation refused or failed; the message is the user's text.
inline const QString failedError = QStringLiteral("com.orvane.OrvaneRuzezuv.Error.Failed");
// A value the action cannot do without is empty; the message asks for it.
inline const QString needsValueError = QStringLiteral("com.orvane.OrvaneRuzezuv.Error.NeedsValue");
// The call was stopped before it finished (the application is quitting).
inline const QString cancelledError = QStringLiteral("com.orvane.OrvaneRuzezuv.Error.Cancelled");
// The call's arguments are longer than any action takes; nothing ran.
inline const QString tooLargeError = QStringLiteral("com.orvane.OrvaneRuzezuv.Error.TooLarge");

// The bus method of an action ("TurnOffBacklight").
QString methodName(ShortcutAction action);

}  // namespace orvane::ShortcutsBusNames
