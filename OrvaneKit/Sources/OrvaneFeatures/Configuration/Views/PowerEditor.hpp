#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

namespace orvane {

class FieldLabel;
class SleepControl;

// The two sleep timers of the shown profile: "熄灯" in seconds (30-300, in
// steps of 10) and "深度休眠" in minutes (15-300, in steps of 5), each of
// which can be switched off. Reports every change as one edit.
class PowerEditor : public QWidget {
  Q_OBJECT

 public:
  explicit PowerEditor(QWidget* parent = nullptr);

  void setPresentation(const PowerPresentation& presentation);

 signals:
  void edited(orvane::ConfigurationFeature::Edit edit);

 private:
  std::optional<PowerPresentation> shown_;
  FieldLabel* sleepLabel_;
  SleepControl* sleep_;
  FieldLabel* deepSleepLabel_;
  SleepControl* deepSleep_;
};

}  // namespace orvane
