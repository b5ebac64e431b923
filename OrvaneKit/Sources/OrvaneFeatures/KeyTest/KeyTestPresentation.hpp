#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"

namespace orvane {

// What the key tester's page shows, as texts: built from the state on every
// change, so that the view only compares and sets.
struct KeyTestPresentation {
  struct LogRow {
    bool isDown = false;
    std::string label;
    std::string usage;                 // "0x0007/0x04"
    std::optional<std::string> delta;  // "+12.3 ms"; none for the first event

    friend bool operator==(const LogRow&, const LogRow&) = default;
  };

  static KeyTestPresentation of(const KeyTestFeature::State& state);

  // The access prompt stands while access is not granted.
  bool showsAccessPrompt = false;
  // In the prompt, once a request found access still missing: what happened
  // and what grants it.
  std::optional<std::string> accessRequestResult;
  std::optional<std::string> captureError;
  bool isCapturing = false;
  // "12 / 87" with a layout (its keys with a usage), else the tested usages.
  std::string testedCounter;
  std::string pressedCounter;
  std::string maxCounter;
  std::string eventsCounter;
  bool hasLayout = false;
  // The line of an empty log: "按下键盘上的任意键…" while capturing, else
  // "—"; none while the log has entries.
  std::optional<std::string> emptyLog;
  std::vector<LogRow> rows;
  std::vector<std::string> tips;

  // "+%.1f ms": 12.34 gives "+12.3 ms".
  static std::string deltaText(double milliseconds);

  friend bool operator==(const KeyTestPresentation&, const KeyTestPresentation&) = default;
};

}  // namespace orvane
