#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <QWidget>

class QSlider;

namespace orvane {

class SwitchButton;
class ThemeLabel;

// One sleep timer: the switch "不休眠", its title beside it (0 means the
// keyboard never enters that level), a slider over the timer's range that reports positions
// rounded to its step, and the timer's text. While the timer is off the
// slider rests, disabled, at the default value. Shows the value it is given;
// reports every change as changed(value) and lets a position the owner does
// not take back spring back.
class SleepControl : public QWidget {
  Q_OBJECT

 public:
  struct Range {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
  };

  // Identifiers: "<id>.never", "<id>.slider", "<id>.value"; `title` names
  // the timer for assistive technologies. `step` > 0.
  SleepControl(std::string_view id, std::string_view title, Range range, std::int64_t step,
               std::int64_t defaultValue, std::function<std::string(std::int64_t)> label,
               QWidget* parent = nullptr);

  void setValue(std::int64_t value);
  std::int64_t value() const { return value_; }

  // The timer a slider position stands for: the nearest multiple of the
  // step, halves away from zero.
  std::int64_t rounded(std::int64_t position) const;

 Q_SIGNALS:
  void changed(std::int64_t value);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void report(std::int64_t value);
  void refresh();

  const std::int64_t step_;
  const std::int64_t defaultValue_;
  const std::function<std::string(std::int64_t)> label_;
  std::int64_t value_ = 0;
  unsigned generation_ = 0;  // counts setValue calls, so that a report sees whether it was taken
  SwitchButton* never_;
  ThemeLabel* neverTitle_;
  QSlider* slider_;
  ThemeLabel* text_;
};

}  // namespace orvane
