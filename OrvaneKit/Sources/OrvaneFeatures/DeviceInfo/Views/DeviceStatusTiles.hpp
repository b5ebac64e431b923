#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "OrvaneFeatures/DeviceInfo/DeviceInfoFeature.hpp"

class QGridLayout;

namespace orvane {

// The row of status tiles of a catalog keyboard's overview: battery (or the
// wired keyboard's power supply), active profile with the way to the profile
// editor, lighting, and sleep when the model has sleep settings. The values
// follow the last vendor read; `onShowConfiguration` is the profile tile's
// link.
class DeviceStatusTiles : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceStatusTiles(std::function<void()> onShowConfiguration, QWidget* parent = nullptr);

  // Rebuilds the tiles when the model or the read changed.
  void render(const DeviceInfoFeature::State& state);

 private:
  void rebuild(const KeyboardModel& model, const Loadable<VendorSnapshot>& vendor);

  std::function<void()> onShowConfiguration_;
  QGridLayout* grid_;
  const KeyboardModel* model_ = nullptr;
  std::optional<Loadable<VendorSnapshot>> vendor_;
};

}  // namespace orvane
