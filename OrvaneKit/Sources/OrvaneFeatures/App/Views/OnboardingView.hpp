#pragma once

#include <vector>

#include <QScrollArea>

#include "OrvaneFeatures/App/AppPresentation.hpp"

namespace orvane {

// The main window's page while no keyboard is shown ("onboarding"): the
// application's icon, how to connect a keyboard, the steps (one card each,
// numbered, left to right) and how many models are supported. It reads no
// state and sends nothing; below 560 points of height it scrolls.
class OnboardingView : public QScrollArea {
  Q_OBJECT

 public:
  explicit OnboardingView(
      std::vector<OnboardingPresentation::Step> steps = OnboardingPresentation::defaultSteps(),
      QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane
