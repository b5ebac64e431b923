#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace orvane {

class ThemeButton;

// The saved variants of the chosen definition as a column of selectable rows
// ("custom.variant.row": the name, an orange dot for unsaved edits, the
// summary, and "已写入" for the variant the keyboard runs), then the buttons
// to create, duplicate and delete a variant. Every click is reported through
// onAction; the selection shows once the owner hands over the new rows.
class VariantListView : public QWidget {
  Q_OBJECT

 public:
  using OnAction = std::function<void(const VariantListAction&)>;

  explicit VariantListView(OnAction onAction, QWidget* parent = nullptr);

  // `canEdit` enables the rows and the new-variant button,
  // `canModifySelection` the duplicate and delete buttons.
  void setContent(const std::vector<VariantRowPresentation>& rows,
                  const std::optional<UUID>& selection, bool canEdit, bool canModifySelection);

  const std::vector<QAbstractButton*>& rowButtons() const { return rowButtons_; }

 private:
  OnAction onAction_;
  std::vector<VariantRowPresentation> rows_;
  std::vector<QAbstractButton*> rowButtons_;
  QVBoxLayout* rowsLayout_;
  ThemeButton* create_;
  ThemeButton* duplicate_;
  ThemeButton* delete_;
};

}  // namespace orvane
