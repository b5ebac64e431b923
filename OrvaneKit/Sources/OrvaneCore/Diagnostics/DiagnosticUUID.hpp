#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

// A 128-bit identifier of traces, spans and device sessions. New ones are
// random (version 4); the text form is the standard 36 characters in
// upper-case hexadecimal, 8-4-4-4-12.
struct DiagnosticUUID {
  std::array<std::uint8_t, 16> bytes{};

  static DiagnosticUUID random();

  // Accepts the 36-character form in either letter case; nothing is trimmed.
  static std::optional<DiagnosticUUID> parse(std::string_view text);

  std::string uuidString() const;

  friend bool operator==(const DiagnosticUUID&, const DiagnosticUUID&) = default;
};

// Coded as the upper-case text form.
void to_json(Json& json, const DiagnosticUUID& value);
void from_json(const Json& json, DiagnosticUUID& value);

}  // namespace orvane

template <>
struct std::hash<orvane::DiagnosticUUID> {
  std::size_t operator()(const orvane::DiagnosticUUID& value) const noexcept {
    std::size_t hash = 1469598103934665603ull;
    for (auto byte : value.bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
  }
};
