#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/Firmware/FirmwareFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QFileDialog;

namespace orvane {

class Badge;
class CardBackground;
class FirmwareFlashCard;
class FirmwarePackageSection;
class LoadableView;
class ScreenTask;
class StepIndicator;
class ThemeButton;
class ThemeLabel;

// The firmware update section of a keyboard's page: a bar with the import
// button, then a scrolling column of the version header (the keyboard's
// firmware, the newest official release, its verdict and the two package
// buttons) and either the card of a model this application cannot flash or
// the steps, the package section and the flash card. The file panel and the
// confirm alert follow the state. It renders FirmwareFeature's state and
// sends one action per gesture, and Task when it is shown.
class FirmwareView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<FirmwareFeature::State, FirmwareFeature::Action>;

  explicit FirmwareView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~FirmwareView() override;

  // The open file panel and alert, for tests and the window's own handling.
  QFileDialog* filePanel() const;
  AlertDialog* alertBox() const { return alert_.dialog(); }

 private:
  QWidget* buildHeader();
  QWidget* buildUnsupportedCard();
  void render();
  void renderHeader(const FirmwareFeature::State& state);
  void renderUnsupported(const FirmwareFeature::State& state);
  void renderFilePanel(const FirmwareFeature::State& state);
  void openOfficialLink();
  void send(FirmwareFeature::Action action);

  std::shared_ptr<Store> store_;
  Observation observation_;
  ScreenTask* task_ = nullptr;

  ThemeButton* toolbarImport_ = nullptr;
  ThemeLabel* current_ = nullptr;
  LoadableView* latest_ = nullptr;
  ThemeLabel* latestValue_ = nullptr;
  ThemeLabel* caption_ = nullptr;
  Badge* badge_ = nullptr;
  QWidget* buttonRow_ = nullptr;
  ThemeButton* download_ = nullptr;
  ThemeButton* import_ = nullptr;

  CardBackground* unsupported_ = nullptr;
  ThemeLabel* family_ = nullptr;
  ThemeLabel* reason_ = nullptr;
  ThemeButton* officialLink_ = nullptr;
  ThemeLabel* officialText_ = nullptr;
  std::optional<std::string> officialAddress_;

  QWidget* sections_ = nullptr;
  StepIndicator* steps_ = nullptr;
  FirmwarePackageSection* package_ = nullptr;
  FirmwareFlashCard* flash_ = nullptr;

  QPointer<QFileDialog> filePanel_;
  AlertPresenter<FirmwareFeature::AlertAction> alert_{QStringLiteral("firmware.alert")};
};

}  // namespace orvane
