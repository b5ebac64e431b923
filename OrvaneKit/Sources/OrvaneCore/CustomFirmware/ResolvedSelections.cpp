/*
 * Derives, from resolved choices, the non-stock choices, the byte edits they carry and the count
 * of bytes those edits change. changedByteCount() sums over edits(), so both skip stock values and
 * edits that change nothing in the same way.
 */
#include "OrvaneCore/CustomFirmware/ResolvedSelections.hpp"

#include <algorithm>

namespace orvane {

std::vector<ResolvedSelections::Choice> ResolvedSelections::changes() const {
  std::vector<Choice> result;
  for (const auto& choice : choices) {
    if (!choice.value->isStock) result.push_back(choice);
  }
  return result;
}

std::vector<ByteEdit> ResolvedSelections::edits() const {
  std::vector<ByteEdit> result;
  for (const auto& choice : choices) {
    if (choice.value->isStock) continue;
    for (const auto& edit : choice.value->edits) {
      if (edit.original != edit.replacement) result.push_back(edit);
    }
  }
  // The sort is stable, so two edits at one offset keep the definition order of their choices.
  std::stable_sort(result.begin(), result.end(),
                   [](const ByteEdit& a, const ByteEdit& b) { return a.offset < b.offset; });
  return result;
}

std::int64_t ResolvedSelections::changedByteCount() const {
  std::int64_t count = 0;
  for (const auto& edit : edits()) count += edit.changedByteCount();
  return count;
}

}  // namespace orvane
