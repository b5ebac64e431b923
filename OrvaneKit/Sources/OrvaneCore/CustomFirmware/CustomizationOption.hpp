#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaneCore/CustomFirmware/ByteEdit.hpp"

namespace orvane {

enum class OptionStability { verified, experimental };

std::string_view toString(OptionStability stability) noexcept;
// "verified" or "experimental", exactly; anything else is absent.
std::optional<OptionStability> parseOptionStability(std::string_view text) noexcept;

// One choice of an option.
struct OptionValue {
  // The id of the implicit stock value of a "values" option.
  static constexpr std::string_view stockID = "stock";

  std::string id;  // unique within its option
  std::string name;
  // Choosing it leaves the option's bytes as the stock image has them.
  bool isStock = false;
  std::vector<ByteEdit> edits;  // in file order

  std::int64_t changedByteCount() const noexcept;

  friend bool operator==(const OptionValue&, const OptionValue&) = default;
};

// A heading under which options are listed.
struct OptionGroup {
  std::string id;
  std::string name;
  std::optional<std::string> detail;

  friend bool operator==(const OptionGroup&, const OptionGroup&) = default;
};

// One customisable behaviour of a firmware image.
struct CustomizationOption {
  std::string id;
  std::string groupID;
  std::string name;
  std::optional<std::string> detail;
  OptionStability stability = OptionStability::experimental;
  // The stock value first (validated definitions), then the others.
  std::vector<OptionValue> values;
  // Written with exactly one value, which with the stock value makes an
  // on/off choice.
  bool isToggle = false;

  // The first value marked stock, else the first value. An option without
  // values (never a validated one) gives an empty stock value.
  const OptionValue& stockValue() const noexcept;
  const OptionValue* value(std::string_view id) const noexcept;

  friend bool operator==(const CustomizationOption&, const CustomizationOption&) = default;
};

}  // namespace orvane
