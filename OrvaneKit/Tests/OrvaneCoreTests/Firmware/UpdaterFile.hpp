#pragma once

// The maker's updater program as the firmware tests build it: a little PE
// prologue, then a .NET resources stream with "param_128K" (the target's IDs
// as text) and "code_2M" (a 256-byte header, then the image).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Firmware/ResourcesStreamBuilder.hpp"

namespace orvane::testing {

// The target's fields as the parameters resource spells them.
struct UpdaterTarget {
  std::string_view vendor = "046A";
  std::string_view product = "01E2";
  std::string_view report = "5";
  std::string_view usagePage = "FFEF";
};

// Where each field of the parameters resource starts.
inline constexpr std::size_t kUpdaterVendorAt = 64;
inline constexpr std::size_t kUpdaterProductAt = 68;
inline constexpr std::size_t kUpdaterReportAt = 72;
inline constexpr std::size_t kUpdaterUsagePageAt = 80;

inline void putBytes(Bytes& out, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// The "param_128K" resource: 96 bytes of 0x00 with the four fields written in.
inline Bytes updaterParameters(const UpdaterTarget& target = {}) {
  Bytes out(96, 0x00);
  putBytes(out, kUpdaterVendorAt, target.vendor);
  putBytes(out, kUpdaterProductAt, target.product);
  putBytes(out, kUpdaterReportAt, target.report);
  putBytes(out, kUpdaterUsagePageAt, target.usagePage);
  return out;
}

// The "code_2M" resource: a 256-byte header with the image's length (or
// `declared`) big-endian at 48, then the image.
inline Bytes updaterCode(const Bytes& image, std::optional<std::uint32_t> declared = std::nullopt) {
  Bytes out(256, 0xAA);
  const std::uint32_t length = declared.value_or(static_cast<std::uint32_t>(image.size()));
  for (int i = 0; i < 4; ++i) out[48 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  append(out, image);
  return out;
}

// A whole updater file around `image` for `target`.
inline Bytes updaterFile(const Bytes& image, const UpdaterTarget& target = {}) {
  ResourcesStreamBuilder stream;
  stream.add(TestResource::bytes(u"param_128K", updaterParameters(target)))
      .add(TestResource::bytes(u"code_2M", updaterCode(image)));
  Bytes file = {'M', 'Z', 0x90, 0x00};
  append(file, stream.build());
  return file;
}

}  // namespace orvane::testing
