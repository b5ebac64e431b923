#pragma once

// Text forms of the diagnostics enumerations: each one is a closed list whose
// cases are numbered from 0 in declaration order, so one table of texts in the
// same order serves both directions.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane::detail {

template <class Enum, std::size_t N>
std::string_view enumText(const std::array<std::string_view, N>& texts, Enum value) {
  auto index = static_cast<std::size_t>(value);
  return index < N ? texts[index] : std::string_view{};
}

template <class Enum, std::size_t N>
std::optional<Enum> enumFromText(const std::array<std::string_view, N>& texts,
                                 std::string_view text) {
  for (std::size_t index = 0; index < N; ++index) {
    if (texts[index] == text) return static_cast<Enum>(index);
  }
  return std::nullopt;
}

// Decodes the text form; any other text or a non-string is a decoding error.
template <class Enum, std::size_t N>
Enum enumFromJson(const std::array<std::string_view, N>& texts, const Json& json,
                  std::string_view what) {
  auto text = json::as<std::string>(json, "$");
  auto value = enumFromText<Enum>(texts, text);
  if (!value) throw JsonDecodingError("unknown " + std::string(what) + " \"" + text + "\"");
  return *value;
}

}  // namespace orvane::detail
