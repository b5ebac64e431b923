#pragma once

#include <variant>

namespace orvane {

// One step of a flash, as the flasher reports it.
struct FlashProgress {
  // The transfer is about to begin; `totalReports` counts the start command,
  // every data report and the end command.
  struct Started {
    int totalReports = 0;
    friend bool operator==(const Started&, const Started&) = default;
  };
  // Report number `reports` (the start command being 1) was acknowledged;
  // `percent` is the share of the image carried so far, never above 100.
  struct Transferred {
    int reports = 0;
    int totalReports = 0;
    int percent = 0;
    friend bool operator==(const Transferred&, const Transferred&) = default;
  };
  // The end command was sent; the device's result is awaited.
  struct Verifying {
    friend bool operator==(const Verifying&, const Verifying&) = default;
  };

  using Case = std::variant<Started, Transferred, Verifying>;
  Case value;

  static FlashProgress started(int totalReports) { return {Started{totalReports}}; }
  static FlashProgress transferred(int reports, int totalReports, int percent) {
    return {Transferred{reports, totalReports, percent}};
  }
  static FlashProgress verifying() { return {Verifying{}}; }

  friend bool operator==(const FlashProgress&, const FlashProgress&) = default;
};

}  // namespace orvane
