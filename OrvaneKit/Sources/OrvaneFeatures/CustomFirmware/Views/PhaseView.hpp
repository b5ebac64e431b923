#pragma once

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"

namespace orvane {

class SymbolLabel;
class ThemeLabel;

// Where an install or restore stands: a spinner line for each waiting step,
// a progress bar with the report counts during the transfer, the success
// line with the CRC read back (and, when the write could not be recorded,
// why), or the failure. Nothing while idle, when it takes no room either.
// One accessible element ("custom.phase") named by its texts.
class PhaseView : public QWidget {
  Q_OBJECT

 public:
  explicit PhaseView(QWidget* parent = nullptr);

  void setPhase(const CustomFirmwareFeature::Phase& phase);
  const CustomFirmwareFeature::Phase& phase() const { return phase_; }

 private:
  void apply();
  void showOnly(QWidget* content);

  CustomFirmwareFeature::Phase phase_;
  QWidget* waiting_;
  ThemeLabel* waitingText_;
  QWidget* flashing_;
  QWidget* bar_;
  ThemeLabel* transfer_;
  QWidget* finished_;
  SymbolLabel* finishedTitle_;
  ThemeLabel* finishedDetail_;
  SymbolLabel* recordingFailure_;
  SymbolLabel* failed_;
};

}  // namespace orvane
