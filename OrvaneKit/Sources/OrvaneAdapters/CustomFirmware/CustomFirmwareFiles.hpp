#pragma once

// File helpers shared by the custom-firmware stores.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::customfirmware {

// The file limits: definitions describe images of up to 2 MiB; variants and
// the history hold only identifiers and choices.
inline constexpr std::size_t kDefinitionFileLimit = 8 << 20;
// What one reading of the definition folders takes at most, all files
// together: a folder of large (or sparse) files is not read whole before a
// single one is parsed, and fails the reading with a text that says so. Real
// definitions take kilobytes each.
inline constexpr std::size_t kDefinitionTotalLimit = 32 << 20;
inline constexpr std::size_t kDefinitionCountLimit = 256;
inline constexpr std::size_t kVariantFileLimit = 1 << 20;
inline constexpr std::size_t kFlashHistoryFileLimit = 16 << 20;

// Whether `name`'s extension (after its last dot, not a leading one) is
// exactly `extension`.
bool hasExtension(const std::string& name, std::string_view extension);

}  // namespace orvane::customfirmware
