#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"

class QVBoxLayout;

namespace orvane {

// The firmware screen's package section: a note while no package is chosen,
// a progress line while one loads, its failure, or its rows (file, MD5,
// target, image, the keyboard's CRC beside it) with the notes on a modified
// firmware and on every reason the package does not fit.
class FirmwarePackageSection : public QWidget {
  Q_OBJECT

 public:
  explicit FirmwarePackageSection(QWidget* parent = nullptr);

  // Rebuilds the section when what it shows changed.
  void render(const FirmwareFeature::State& state);

 private:
  struct Shown {
    KeyboardSummary keyboard;
    Loadable<FirmwarePackage> package;
    std::optional<std::string> packageFile;  // packages compare by identifier alone
    Loadable<DeviceFirmwareStatus> deviceFirmware;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  void rebuild(const FirmwareFeature::State& state);

  QVBoxLayout* layout_;
  std::optional<Shown> shown_;
};

}  // namespace orvane
