#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Settings/UpdatesPresentation.hpp"
#include "OrvaneFeatures/Settings/Views/SettingsStore.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"

namespace orvane {

class SettingsToggleRow;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The updates tab: the version and when updates were last looked for, a
// check now, automatic checking and downloading, and where updates come
// from. Without an updater in this build (the package manager updates the
// program) the controls show the snapshot and stay inert.
class UpdateSettings : public QWidget {
  Q_OBJECT

 public:
  explicit UpdateSettings(SettingsStore store, QWidget* parent = nullptr);

 private:
  void render();

  SettingsStore store_;
  Observation observation_;
  std::optional<UpdatesPresentation> shown_;
  ThemeLabel* version_;
  ThemeLabel* status_;
  ThemeButton* checkNow_;
  SettingsToggleRow* autoCheck_;
  SettingsToggleRow* autoDownload_;
  SymbolLabel* footnote_;
  ThemeButton* releaseNotes_;
};

}  // namespace orvane
