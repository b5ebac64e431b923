#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwareFeature.hpp"

class QLineEdit;
class QVBoxLayout;

namespace orvane {

class OptionGroupView;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The editor of the selected variant: its name, the last variant error, the
// options the definition does not know with the button that drops them, one
// option group per group of the definition, and the save bar with the
// summary, the discard button (while there are unsaved edits) and the save
// button. It shows the lab's state as it is given and reports every gesture
// as one lab action through `send`.
class VariantEditorView : public QWidget {
  Q_OBJECT

 public:
  using SendAction = std::function<void(CustomFirmwareFeature::Action)>;

  explicit VariantEditorView(SendAction send, QWidget* parent = nullptr);

  // Shows the state's editor of its current definition; both must exist.
  void render(const CustomFirmwareFeature::State& state);

  QLineEdit* nameField() const { return name_; }
  const std::vector<OptionGroupView*>& groups() const { return groups_; }

 private:
  void renderGroups(const CustomFirmwareFeature::State& state, bool isDisabled);

  SendAction send_;
  QLineEdit* name_;
  // The name the state gave the field last.
  QString shownName_;
  SymbolLabel* notice_;
  QWidget* unknown_;
  SymbolLabel* unknownText_;
  ThemeButton* remove_;
  QVBoxLayout* groupsLayout_;
  std::vector<OptionGroupView*> groups_;
  // Which definition and variant the group views were made for: another one
  // makes them anew, with their expansion as at the start.
  std::string groupsDefinition_;
  std::string groupsVariant_;
  ThemeLabel* summary_;
  ThemeButton* discard_;
  ThemeButton* save_;
  QWidget* saving_;
};

}  // namespace orvane
