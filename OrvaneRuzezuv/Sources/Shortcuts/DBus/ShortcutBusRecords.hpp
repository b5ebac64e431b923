#pragma once

#include <QList>
#include <QVariantMap>

#include "Shortcuts/KeyboardEntity.hpp"
#include "Shortcuts/KeyboardStatusEntity.hpp"
#include "Shortcuts/PresetEntity.hpp"

// The records the shortcut service answers with on the bus: dictionaries of
// named values (a{sv}), so that a script reads them by name; a property with
// no value is left out.
namespace orvane::ShortcutBusRecords {

// {id, name, detail}
QVariantMap keyboard(const KeyboardEntity& entity);
// {id, name, modelName (when known), subtitle}
QVariantMap preset(const PresetEntity& entity);
// The status entity's properties under their names; integers as int32.
QVariantMap status(const KeyboardStatusEntity& entity);

// Each option enumeration: {enumeration, typeName, cases: [{rawValue, title,
// subtitle (when it has one), synonyms}]}.
QList<QVariantMap> optionTables();
// Each action: {method, title, summary, parameters: [{name, title,
// description (when it has one), optional, minimum and maximum (steppers)}],
// listedParameters}.
QList<QVariantMap> actions();
// Each app shortcut: {name, method, shortTitle, systemImage,
// runsWithoutValues, phrases}; phrases name the application and show a
// parameter as "{name}".
QList<QVariantMap> appShortcuts();

template <class Entity, class Record>
QList<QVariantMap> list(const std::vector<Entity>& entities, Record record) {
  QList<QVariantMap> result;
  for (const auto& entity : entities) result.append(record(entity));
  return result;
}

}  // namespace orvane::ShortcutBusRecords
