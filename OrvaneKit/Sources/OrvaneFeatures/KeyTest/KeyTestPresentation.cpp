/*
 * Turns the key tester's state into the texts and flags its page shows. `of` reads one State and
 * returns a value that supports equality, so a view can compare it with what it showed last and
 * rewrite only what differs. `deltaText` formats the gap before each log entry.
 * `KeyboardCanvasModel::hasKnob` decides whether the knob tip comes before the two tips every page
 * gets.
 */
#include "OrvaneFeatures/KeyTest/KeyTestPresentation.hpp"

#include <cstdio>

#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"

namespace orvane {

std::string KeyTestPresentation::deltaText(double milliseconds) {
  char text[64];
  // The 64-byte buffer bounds the text: snprintf cuts a very long number short rather than writing
  // past the buffer.
  std::snprintf(text, sizeof text, "+%.1f ms", milliseconds);
  return text;
}

KeyTestPresentation KeyTestPresentation::of(const KeyTestFeature::State& state) {
  KeyTestPresentation presentation;
  presentation.showsAccessPrompt = state.access != InputMonitoringStatus::granted;
  // The result line appears only after a request has been made and access is still not granted;
  // before any request the prompt shows without it.
  if (presentation.showsAccessPrompt && state.accessRequested) {
    presentation.accessRequestResult =
        "已重新检查，仍没有访问权限：请按“查看 udev 规则”中的命令安装规则，重新插拔键盘后再试。";
  }
  presentation.captureError = state.captureError;
  presentation.isCapturing = state.isCapturing;
  presentation.hasLayout = state.layout.has_value();
  // With a layout this is the state's tested and total key counts, e.g. "12 / 87". Without one it
  // is the size of `tested` alone, e.g. "5".
  presentation.testedCounter = state.layout ? std::to_string(state.testedKeyCount()) + " / " +
                                                  std::to_string(state.totalKeyCount())
                                            : std::to_string(state.tested.size());
  presentation.pressedCounter = std::to_string(state.pressed.size());
  presentation.maxCounter = std::to_string(state.maxSimultaneous);
  presentation.eventsCounter = std::to_string(state.eventCount);
  if (state.log.empty()) {
    presentation.emptyLog = state.isCapturing ? "按下键盘上的任意键…" : "—";
  }
  presentation.rows.reserve(state.log.size());
  for (const auto& event : state.log) {
    presentation.rows.push_back(LogRow{
        event.isDown, event.label, event.usage.description(),
        event.deltaMs ? std::optional<std::string>(deltaText(*event.deltaMs)) : std::nullopt});
  }
  if (state.layout && KeyboardCanvasModel::hasKnob(*state.layout)) {
    presentation.tips.emplace_back("• 旋钮的左转、按下、右转显示在右上角。");
  }
  presentation.tips.emplace_back("• Fn 由键盘内部处理，不产生 HID 事件，显示为虚线。");
  presentation.tips.emplace_back("• 系统级快捷键（如 Ctrl+Space）无法屏蔽。");
  return presentation;
}

}  // namespace orvane
