#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/StepIndicatorModel.hpp"

namespace orvane {

// A row of numbered steps joined by connectors that stretch into free width:
// finished steps green with a check, the current one brand red with its
// number, upcoming ones neutral. One accessible element named by
// StepIndicatorModel::accessibilityLabel().
class StepIndicator : public QWidget {
  Q_OBJECT

 public:
  StepIndicator(std::vector<std::string> titles, std::int64_t current, QWidget* parent = nullptr);

  void setModel(StepIndicatorModel model);
  void setCurrent(std::int64_t current);
  const StepIndicatorModel& model() const { return model_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double titleWidth(std::size_t index) const;
  void changed();

  StepIndicatorModel model_;
};

}  // namespace orvane
