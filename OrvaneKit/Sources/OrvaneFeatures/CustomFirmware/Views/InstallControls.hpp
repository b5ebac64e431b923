#pragma once

#include <functional>

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"

namespace orvane {

class PhaseView;
class ThemeButton;
class ThemeLabel;

// The install card's content: where a write stands, the buttons that write
// the selected variant ("custom.install") or restore the stock firmware
// ("custom.restore"), and the hint that says what to do or mind next.
class InstallControls : public QWidget {
  Q_OBJECT

 public:
  using SendAction = std::function<void(CustomFirmwareFeature::Action)>;

  explicit InstallControls(SendAction send, QWidget* parent = nullptr);

  void render(const CustomFirmwareFeature::State& state);

  PhaseView* phaseView() const { return phase_; }

 private:
  SendAction send_;
  PhaseView* phase_;
  ThemeButton* install_;
  ThemeButton* restore_;
  ThemeLabel* hint_;
};

}  // namespace orvane
