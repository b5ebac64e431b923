#pragma once

#include <vector>

#include <QWidget>

#include "OrvaneFeatures/CustomFirmware/CustomFirmwarePresentation.hpp"
#include "OrvaneFeatures/CustomFirmware/Views/OptionRowView.hpp"

class QAbstractButton;
class QVBoxLayout;

namespace orvane {

class ExperimentalBadge;
class SymbolView;
class ThemeLabel;

// One option group of the variant editor as a disclosure section: a header
// ("custom.group.<id>") with the group's name, the experimental badge when
// every option is experimental, and "已改 n 项" when options are changed;
// while open, the group's detail and one row per option. Whether it is open
// belongs to this view alone: it starts as its creator says and then follows
// the user's clicks on the header, also while the rows are disabled.
class OptionGroupView : public QWidget {
  Q_OBJECT

 public:
  OptionGroupView(bool initiallyExpanded, OptionRowView::OnSelect onSelect,
                  QWidget* parent = nullptr);

  void setGroup(const OptionGroupPresentation& group, bool isDisabled);
  const OptionGroupPresentation& group() const { return group_; }

  bool isExpanded() const { return expanded_; }
  QAbstractButton* header() const { return header_; }
  const std::vector<OptionRowView*>& rows() const { return rows_; }

 private:
  void applyExpansion();

  OptionRowView::OnSelect onSelect_;
  OptionGroupPresentation group_;
  bool expanded_;
  QAbstractButton* header_;
  SymbolView* chevron_;
  ThemeLabel* name_;
  ExperimentalBadge* badge_;
  ThemeLabel* changed_;
  QWidget* content_;
  ThemeLabel* detail_;
  QVBoxLayout* rowsLayout_;
  std::vector<OptionRowView*> rows_;
};

}  // namespace orvane
