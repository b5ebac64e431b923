#pragma once

#include <memory>
#include <optional>

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationFeature.hpp"
#include "OrvaneFeatures/DesignSystem/Views/AlertDialog.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QStackedWidget;

namespace orvane {

class ActivityIndicator;
class BannerView;
class DetailsView;
class LightingEditor;
class PowerEditor;
class PresetLibraryView;
class ProfileTabsView;
class SaveBar;
class ScreenTask;
class ScrollPage;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The lighting and profiles section of a keyboard's page. It keeps no state
// of its own: it renders the configuration editor's state (the banner, what
// each load state of the configuration shows, the editing column with the
// save bar below it, the alert and the two preset file panels) and turns
// every gesture into one of the editor's actions. Shown, it sends Task and
// keeps its work until it is hidden for good (or destroyed).
//
// Identifiers: "config.import" and "config.reload" (the toolbar),
// "config.loading", "config.failed" with "config.retry", and those of the
// sub-views ("profile.", "config.", "preset.", "savebar.", "banner.").
class ConfigurationView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<ConfigurationFeature::State, ConfigurationFeature::Action>;

  explicit ConfigurationView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~ConfigurationView() override;

  // The open alert, import panel and export panel, while they are open.
  AlertDialog* alertBox() const { return alert_.dialog(); }
  QFileDialog* importDialog() const { return importDialog_; }
  QFileDialog* exportDialog() const { return exportDialog_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void send(ConfigurationFeature::Action action);
  void render();
  void renderLoaded(const ConfigurationFeature::State& state);
  void openImportPanel();
  void openExportPanel(const ProfilePreset& preset);

  std::shared_ptr<Store> store_;
  Observation observation_;
  ScreenTask* task_ = nullptr;

  ThemeButton* import_;
  ThemeButton* reload_;
  BannerView* banner_;
  QStackedWidget* content_;
  QWidget* loading_;
  QWidget* failed_;
  ThemeLabel* failureMessage_;
  ThemeButton* retry_;
  QWidget* loaded_;
  ScrollPage* page_;
  ProfileTabsView* tabs_;
  LightingEditor* lighting_;
  PowerEditor* power_;
  PresetLibraryView* presets_;
  DetailsView* details_;
  SaveBar* saveBar_;

  AlertPresenter<ConfigurationFeature::AlertAction> alert_{QStringLiteral("config.alert")};
  QPointer<QFileDialog> importDialog_;
  QPointer<QFileDialog> exportDialog_;
};

}  // namespace orvane
