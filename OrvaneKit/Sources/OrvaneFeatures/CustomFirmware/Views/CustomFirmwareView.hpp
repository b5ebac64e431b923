#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QComboBox;
class QFileDialog;
class QStackedLayout;
class QVBoxLayout;

namespace orvane {

class InstallControls;
class InstalledFirmwareCard;
class PagePlaceholder;
class ScreenTask;
class ScrollPage;
class StockStatusView;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;
class VariantEditorView;
class VariantListView;

// The custom-firmware lab of a keyboard's page: a placeholder for a model
// that is not supported or has no definition, else the experimental notice,
// what the keyboard runs, the stock image of the chosen definition, the
// variants with their editor, and the install card. It renders the lab's
// state on every change and sends one action per gesture; the stock file
// panel and the confirmations open without a nested event loop.
//
// Sends Task each time it comes on screen and cancels the work it started
// when it is hidden for good (not when its window is only minimised) and when
// it is destroyed.
class CustomFirmwareView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<CustomFirmwareFeature::State, CustomFirmwareFeature::Action>;

  explicit CustomFirmwareView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~CustomFirmwareView() override;

  // The stock file panel and the confirmation while they are open.
  QFileDialog* fileDialog() const;
  AlertDialog* alertBox() const { return alert_.dialog(); }

 private:
  QWidget* buildLab();
  QWidget* buildStockCard();
  QWidget* buildVariantsCard();
  void send(CustomFirmwareFeature::Action action);
  void render();
  void renderLab(const CustomFirmwareFeature::State& state);
  void renderStock(const CustomFirmwareFeature::State& state);
  void revealInstallCard(const CustomFirmwareFeature::Phase& phase);
  void presentFileDialog(bool isImporting);

  std::shared_ptr<Store> store_;
  Observation observation_;

  QStackedLayout* pages_;
  PagePlaceholder* unsupported_;
  PagePlaceholder* noDefinitions_;
  ScrollPage* lab_;

  InstalledFirmwareCard* installed_;
  ThemeButton* readDevice_;
  QWidget* pickerRow_;
  QComboBox* picker_;
  std::vector<std::string> pickerIDs_;
  ThemeLabel* definitionLine_;
  StockStatusView* stockStatus_;
  QWidget* stockButtons_;
  QVBoxLayout* rejectedLayout_;
  std::vector<SymbolLabel*> rejected_;
  SymbolLabel* catalogFailure_;
  VariantListView* variantList_;
  VariantEditorView* editor_;
  PagePlaceholder* noVariant_;
  QWidget* installCard_;
  InstallControls* install_;
  // Which case of the phase the install card last showed.
  std::size_t shownPhase_ = std::variant_npos;

  QPointer<QFileDialog> fileDialog_;
  AlertPresenter<CustomFirmwareFeature::AlertAction> alert_{QStringLiteral("custom.alert")};
};

}  // namespace orvane
