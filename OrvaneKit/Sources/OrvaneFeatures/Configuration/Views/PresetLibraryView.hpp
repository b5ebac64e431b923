#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "OrvaneCore/Support/UUID.hpp"
#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

class QLineEdit;
class QVBoxLayout;

namespace orvane {

class ActivityIndicator;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The card of the presets kept on this computer: a name field and a button
// that save the editor's settings as a preset, an import button, and the
// list of presets, each with "载入" and a menu to export or delete it. The
// name field shows the presentation's name and reports every keystroke;
// Return in it asks to save, whether or not saving is possible now (the
// feature decides).
class PresetLibraryView : public QWidget {
  Q_OBJECT

 public:
  explicit PresetLibraryView(QWidget* parent = nullptr);

  void setPresentation(const PresetLibraryPresentation& presentation);

 signals:
  void nameEdited(const QString& name);
  void saveRequested();
  void importRequested();
  void loadRequested(orvane::UUID id);
  void exportRequested(orvane::UUID id);
  void deleteRequested(orvane::UUID id);

 private:
  void rebuildList(const std::vector<PresetLibraryPresentation::Row>& rows, bool canLoad);

  std::optional<PresetLibraryPresentation> shown_;
  QLineEdit* name_;
  ThemeButton* save_;
  ThemeButton* import_;
  QWidget* loading_;
  SymbolLabel* error_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  ThemeLabel* empty_;
  std::vector<ThemeButton*> loadButtons_;
};

}  // namespace orvane
