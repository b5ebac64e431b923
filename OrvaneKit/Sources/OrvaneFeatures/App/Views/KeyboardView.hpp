#pragma once

#include <memory>
#include <optional>

#include <QWidget>

#include "OrvaneFeatures/App/AppPresentation.hpp"
#include "OrvaneFeatures/App/KeyboardFeature.hpp"
#include "OrvaneFeatures/Dependencies/SharedSetting.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QVBoxLayout;

namespace orvane {

class SymbolLabel;

// The page of the keyboard the main window shows: the screen of the page's
// shown section (overview, lighting and profiles, key test, firmware update,
// custom firmware) over that section's scoped store, and above it, while the
// keyboard is gone, the banner "detail.disconnected". Choosing another
// section replaces the screen (the old one's work ends; its state stays in
// the page).
class KeyboardView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<KeyboardFeature::State, KeyboardFeature::Action>;

  explicit KeyboardView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~KeyboardView() override;

  // The window's title (the shown section's) and subtitle (the keyboard's
  // display name).
  const KeyboardPagePresentation& presentation() const { return *shown_; }
  // The screen shown now.
  QWidget* screen() const { return screen_; }

 Q_SIGNALS:
  // The title or subtitle changed.
  void presentationChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  QWidget* makeScreen(KeyboardSection section);

  std::shared_ptr<Store> store_;
  Observation observation_;
  SharedSetting::Observation settingObservation_;
  std::optional<KeyboardPagePresentation> shown_;
  QVBoxLayout* layout_;
  SymbolLabel* banner_;
  QWidget* screen_ = nullptr;
};

}  // namespace orvane
