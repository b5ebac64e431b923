/*
 * Builds the QVariantMap records that the bus service returns. Entities are converted field by
 * field, and an optional field is inserted only when it holds a value. Catalogue lists are built
 * by walking the option tables, the shortcut actions and the app shortcuts. std::string values
 * become QString through text(). Nested record lists are wrapped with QVariant::fromValue so they
 * stay lists of maps inside the outer map.
 */
#include "Shortcuts/DBus/ShortcutBusRecords.hpp"

#include <QStringList>

#include "Shortcuts/BrightnessLevel.hpp"
#include "Shortcuts/DBus/ShortcutsBusNames.hpp"
#include "Shortcuts/LightingColorOption.hpp"
#include "Shortcuts/LightingEffectOption.hpp"
#include "Shortcuts/OrvaneShortcuts.hpp"
#include "Shortcuts/ProfileSlot.hpp"
#include "Shortcuts/ShortcutAction.hpp"
#include "Shortcuts/SpeedLevel.hpp"

namespace orvane::ShortcutBusRecords {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QStringList texts(const std::vector<std::string>& values) {
  QStringList result;
  for (const auto& value : values) result.append(text(value));
  return result;
}

// An empty optional adds no key at all, so a reader tests whether the key is present rather than
// looking for a null value.
void insert(QVariantMap& map, const QString& key, const std::optional<std::string>& value) {
  if (value) map.insert(key, text(*value));
}

// The value is narrowed to int so it goes out as a 32-bit integer; a value beyond int's range is
// not preserved.
void insert(QVariantMap& map, const QString& key, const std::optional<std::int64_t>& value) {
  if (value) map.insert(key, static_cast<int>(*value));
}

// Makes one record per enumeration. Each case from cases() becomes a map of raw value, title and
// synonyms, plus a subtitle when there is one, in the order the cases are yielded.
template <class Option>
QVariantMap table(const QString& enumeration) {
  const auto& options = optionTable<Option>();
  QList<QVariantMap> cases;
  for (const auto& entry : options.cases()) {
    QVariantMap record{{"rawValue", text(entry.rawValue)},
                       {"title", text(entry.display.title)},
                       {"synonyms", texts(entry.display.synonyms)}};
    insert(record, "subtitle", entry.display.subtitle);
    cases.append(record);
  }
  // cases stays a QList<QVariantMap> inside its QVariant instead of being flattened, so each case
  // remains a dictionary.
  return {{"enumeration", enumeration},
          {"typeName", text(options.typeName())},
          {"cases", QVariant::fromValue(cases)}};
}

}  // namespace

QVariantMap keyboard(const KeyboardEntity& entity) {
  return {{"id", text(entity.id)}, {"name", text(entity.name)}, {"detail", text(entity.detail)}};
}

QVariantMap preset(const PresetEntity& entity) {
  // The id goes out as its description() text. A missing subtitle becomes an empty string, so
  // subtitle is always present, while modelName is added only when known.
  QVariantMap record{{"id", QString::fromStdString(entity.id.description())},
                     {"name", text(entity.name)},
                     {"subtitle", text(entity.displayRepresentation().subtitle.value_or(""))}};
  insert(record, "modelName", entity.modelName);
  return record;
}

QVariantMap status(const KeyboardStatusEntity& entity) {
  QVariantMap record{{"name", text(entity.name)},
                     {"model", text(entity.model)},
                     {"connection", text(entity.connection)},
                     {"firmware", text(entity.firmware)},
                     {"summary", text(entity.summary)}};
  insert(record, "batteryPercent", entity.batteryPercent);
  // This optional flag is added only when set, and it keeps its boolean type instead of going
  // through the int overload.
  if (entity.isCharging) record.insert("isCharging", *entity.isCharging);
  insert(record, "activeProfile", entity.activeProfile);
  insert(record, "effect", entity.effect);
  insert(record, "brightness", entity.brightness);
  insert(record, "speed", entity.speed);
  insert(record, "color", entity.color);
  insert(record, "sleepSeconds", entity.sleepSeconds);
  insert(record, "deepSleepMinutes", entity.deepSleepMinutes);
  return record;
}

// Builds five tables, each tagged with the name a reader uses to pick it out; the returned list
// keeps this order.
QList<QVariantMap> optionTables() {
  return {table<ProfileSlot>("ProfileSlot"), table<BrightnessLevel>("BrightnessLevel"),
          table<SpeedLevel>("SpeedLevel"), table<LightingEffectOption>("LightingEffectOption"),
          table<LightingColorOption>("LightingColorOption")};
}

QList<QVariantMap> actions() {
  QList<QVariantMap> result;
  for (const auto& action : shortcutActions()) {
    QList<QVariantMap> parameters;
    for (const auto& parameter : action.parameters) {
      QVariantMap record{{"name", text(parameter.name)},
                         {"title", text(parameter.title)},
                         {"optional", parameter.isOptional}};
      insert(record, "description", parameter.description);
      // Only stepper parameters have a range. Both bounds are narrowed to int, and minimum and
      // maximum are always added together or not at all.
      if (parameter.stepperRange) {
        record.insert("minimum", static_cast<int>(parameter.stepperRange->lowerBound));
        record.insert("maximum", static_cast<int>(parameter.stepperRange->upperBound));
      }
      parameters.append(record);
    }
    // The method key comes from methodName, so an action outside its switch would get an empty
    // method string here.
    result.append({{"method", ShortcutsBusNames::methodName(action.action)},
                   {"title", text(action.title)},
                   {"summary", text(action.summary)},
                   {"parameters", QVariant::fromValue(parameters)},
                   {"listedParameters", texts(action.listedParameters)}});
  }
  return result;
}

QList<QVariantMap> appShortcuts() {
  QList<QVariantMap> result;
  for (const auto& shortcut : OrvaneShortcuts::appShortcuts()) {
    QStringList phrases;
    for (const auto& phrase : shortcut.phrases) {
      // Each phrase is rendered through its own text() with the application name, giving one
      // string per phrase in the shortcut's order.
      phrases.append(text(phrase.text(OrvaneShortcuts::applicationName)));
    }
    result.append({{"name", text(shortcut.name)},
                   {"method", ShortcutsBusNames::methodName(shortcut.action)},
                   {"shortTitle", text(shortcut.shortTitle)},
                   {"systemImage", text(shortcut.systemImageName)},
                   {"runsWithoutValues", shortcut.isParameterless()},
                   {"phrases", phrases}});
  }
  return result;
}

}  // namespace orvane::ShortcutBusRecords
