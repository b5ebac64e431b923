#pragma once

#include <functional>
#include <optional>

#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"

class QVBoxLayout;

namespace orvane {

class ThemeButton;

// The "刷写" card: where the flash stands (ready, the transfer with its
// progress bar, the image being checked, the wait for the reboot, the
// read-back's verdict or the failure), the advice to keep the keyboard
// plugged in, and the flash button, which calls `onFlash`.
class FirmwareFlashCard : public Card {
  Q_OBJECT

 public:
  explicit FirmwareFlashCard(std::function<void()> onFlash, QWidget* parent = nullptr);

  void render(const FirmwareFeature::State& state);

 private:
  void rebuildPhase(const FirmwareFeature::State& state);

  std::function<void()> onFlash_;
  QWidget* phase_;
  QVBoxLayout* phaseLayout_;
  ThemeButton* flash_;
  std::optional<std::pair<FirmwareFeature::Phase, bool>> shown_;
};

}  // namespace orvane
