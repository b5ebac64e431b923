#pragma once

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"

namespace orvane {

class SymbolView;
class ThemeLabel;

// What the keyboard runs now, in one line: the tone's coloured symbol, the
// headline and, when there is one, a selectable detail line below it. One
// accessible element ("custom.installed") named "headline，detail".
class InstalledFirmwareCard : public QWidget {
  Q_OBJECT

 public:
  explicit InstalledFirmwareCard(QWidget* parent = nullptr);

  void setPresentation(const InstalledPresentation& presentation);
  const InstalledPresentation& presentation() const { return presentation_; }

  ThemeLabel* headlineLabel() const { return headline_; }
  ThemeLabel* detailLabel() const { return detail_; }
  SymbolView* symbolView() const { return symbol_; }

 private:
  void apply();

  InstalledPresentation presentation_;
  SymbolView* symbol_;
  ThemeLabel* headline_;
  ThemeLabel* detail_;
};

}  // namespace orvane
