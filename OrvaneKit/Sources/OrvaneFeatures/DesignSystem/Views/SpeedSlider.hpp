#pragma once

#include <cstdint>
#include <string_view>

#include <QWidget>

class QSlider;

namespace orvane {

// The effect speed 0-4 on a stepped slider between a tortoise and a hare.
// The slider itself is named `id`. Shows `value` and reports every position
// the user sets as speedChosen(level); setting the value never emits, and a
// position the owner does not take back springs back to the shown value.
// Disabled, it ignores input and keeps its look.
class SpeedSlider : public QWidget {
  Q_OBJECT

 public:
  explicit SpeedSlider(std::string_view id, QWidget* parent = nullptr);

  void setValue(std::int64_t value);
  std::int64_t value() const { return value_; }
  QSlider* slider() const { return slider_; }

 signals:
  void speedChosen(int level);

 private:
  void userMoved(int position);

  QSlider* slider_;
  std::int64_t value_ = 0;
  unsigned generation_ = 0;  // counts setValue calls, so a handler sees whether the owner answered
};

}  // namespace orvane
