#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/CustomizationOption.hpp"

namespace orvane {

// Option choices resolved against one definition. It refers into the
// definition it was resolved from, which must outlive it.
struct ResolvedSelections {
  struct Choice {
    const CustomizationOption* option = nullptr;
    const OptionValue* value = nullptr;
  };

  // Exactly one per option of the definition, in definition order.
  std::vector<Choice> choices;
  // The entries that matched nothing, ascending by option id: the option id
  // alone, or "option=value" when the option lacks that value.
  std::vector<std::string> unknown;

  // The choices whose value is not marked stock.
  std::vector<Choice> changes() const;
  // The edits of the changes, without those that change nothing, stably
  // sorted by offset.
  std::vector<ByteEdit> edits() const;
  std::int64_t changedByteCount() const;
};

}  // namespace orvane
