#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

class QGridLayout;

namespace orvane {

// The read-only card "其他参数（只读）" at the end of the editing column:
// further parameters of the shown profile's stored block, title beside value.
class DetailsView : public QWidget {
  Q_OBJECT

 public:
  explicit DetailsView(QWidget* parent = nullptr);

  void setPresentation(const DeviceDetailsPresentation& presentation);

 private:
  std::optional<DeviceDetailsPresentation> shown_;
  QWidget* rows_;
  QGridLayout* grid_;
};

}  // namespace orvane
