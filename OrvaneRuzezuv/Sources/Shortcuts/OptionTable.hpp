#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Shortcuts/DisplayRepresentation.hpp"

namespace orvane {

// One case of a shortcut option enumeration: the raw value by which a saved
// shortcut, a desktop action or a D-Bus caller names it, and how it is shown.
template <class Option>
struct OptionCase {
  Option option;
  std::string rawValue;
  DisplayRepresentation display;
};

// The cases of one option enumeration in declaration order, with the name of
// the enumeration as a type. Raw values are the persisted interface: they are
// matched exactly (case-sensitive, nothing trimmed).
template <class Option>
class OptionTable {
 public:
  OptionTable(std::string typeName, std::vector<OptionCase<Option>> cases)
      : typeName_(std::move(typeName)), cases_(std::move(cases)) {}

  const std::string& typeName() const { return typeName_; }
  const std::vector<OptionCase<Option>>& cases() const { return cases_; }

  std::vector<Option> allCases() const {
    std::vector<Option> result;
    for (const auto& entry : cases_) result.push_back(entry.option);
    return result;
  }

  std::optional<Option> fromRawValue(std::string_view rawValue) const {
    for (const auto& entry : cases_) {
      if (entry.rawValue == rawValue) return entry.option;
    }
    return std::nullopt;
  }

  const OptionCase<Option>& entry(Option option) const {
    for (const auto& entry : cases_) {
      if (entry.option == option) return entry;
    }
    throw std::out_of_range("option outside its table");
  }

  const std::string& rawValue(Option option) const { return entry(option).rawValue; }
  const DisplayRepresentation& display(Option option) const { return entry(option).display; }

 private:
  std::string typeName_;
  std::vector<OptionCase<Option>> cases_;
};

// The table of an option enumeration, built once on first use; each
// enumeration's header declares its specialisation.
template <class Option>
const OptionTable<Option>& optionTable();

// The raw value of an option ("Single Key", "off", "1").
template <class Option>
const std::string& rawValue(Option option) {
  return optionTable<Option>().rawValue(option);
}

// The option whose raw value is exactly `text`, else none.
template <class Option>
std::optional<Option> optionFromRawValue(std::string_view text) {
  return optionTable<Option>().fromRawValue(text);
}

}  // namespace orvane
