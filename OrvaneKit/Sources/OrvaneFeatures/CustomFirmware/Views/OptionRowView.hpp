#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"

class QComboBox;

namespace orvane {

class Dot;
class ExperimentalBadge;
class SwitchButton;
class ThemeLabel;

// One option of the variant editor: its name with the experimental badge
// and the unsaved mark, its detail, and its control ("custom.option.<id>"):
// a switch for a toggle with an "on" value, a menu of the values otherwise.
// A choice is reported through onSelect(option id, value id); the control
// keeps showing the presentation's choice until it is given a new one.
class OptionRowView : public QWidget {
  Q_OBJECT

 public:
  using OnSelect = std::function<void(const std::string& optionID, const std::string& valueID)>;

  OptionRowView(OnSelect onSelect, QWidget* parent = nullptr);

  // `showsStability`: whether the row may carry the experimental badge (not in
  // a group that carries it for all its options).
  void setOption(const OptionRowPresentation& option, bool showsStability, bool isDisabled);
  const OptionRowPresentation& option() const { return option_; }

  QWidget* control() const;

 private:
  void apply();
  void chose(const std::string& valueID);

  OnSelect onSelect_;
  OptionRowPresentation option_;
  bool showsStability_ = true;
  bool isDisabled_ = false;
  ThemeLabel* name_;
  ExperimentalBadge* badge_;
  Dot* unsaved_;
  ThemeLabel* detail_;
  SwitchButton* switch_;
  QComboBox* menu_;
};

}  // namespace orvane
