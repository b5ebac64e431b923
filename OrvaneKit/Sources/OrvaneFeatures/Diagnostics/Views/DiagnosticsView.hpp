#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <QLocale>
#include <QString>
#include <QWidget>

#include "OrvaneFeatures/Diagnostics/DiagnosticsFeature.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QComboBox;
class QFormLayout;

namespace orvane {

class ActivityIndicator;
class ScreenTask;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The diagnostics window's page: the mode, what the runtime has recorded,
// the range of an export, the export and save buttons with their progress,
// the archive's summary and what an archive holds. It keeps the runtime's
// status fresh while it is on screen (Task) and tells the feature when the
// window closes (its work is cancelled, then Dismissed).
//
// The expiry time is written in the view's locale (the widget's locale(),
// which follows the application's default); byte counts are written in
// Chinese like every other text of the window, whatever the system's locale.
class DiagnosticsView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<DiagnosticsFeature::State, DiagnosticsFeature::Action>;

  explicit DiagnosticsView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~DiagnosticsView() override;

  QSize sizeHint() const override { return {600, 560}; }

  // The time of day of `moment` in local time, with seconds and without a
  // date or a time zone, as the locale writes it.
  static QString timeOfDay(std::chrono::system_clock::time_point moment, const QLocale& locale);
  // The label of a mode or a range in the pickers.
  static QString label(DiagnosticMode mode);
  static QString label(DiagnosticRange range);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void send(DiagnosticsFeature::Action action);
  void render();

  std::shared_ptr<Store> store_;
  ScreenTask* task_;

  QFormLayout* form_;
  QComboBox* mode_;
  ThemeLabel* expiry_;
  ThemeLabel* recorded_;
  ThemeLabel* pending_;
  ThemeLabel* stored_;
  ThemeLabel* dropped_;
  QComboBox* range_;
  SymbolLabel* storageWarning_;
  QWidget* preview_;
  ThemeLabel* summary_;
  ThemeLabel* partial_;
  ThemeLabel* error_;
  SymbolLabel* saved_;
  ThemeLabel* savedTo_;
  ThemeButton* export_;
  ThemeButton* save_;
  ActivityIndicator* progress_;
  ThemeLabel* progressText_;
  ThemeButton* cancel_;

  // Last: ends before the widgets it renders into go.
  Observation observation_;
};

}  // namespace orvane
