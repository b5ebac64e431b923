#pragma once

#include <vector>

#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"

namespace orvane {

// Rows stacked without spacing on a card of radius 12 without padding, with a
// hairline divider (inset 14 on the leading side) before every row but the
// first. A hidden row takes no place and has no divider.
class GroupedRows : public CardBackground {
  Q_OBJECT

 public:
  explicit GroupedRows(QWidget* parent = nullptr);

  void addRow(QWidget* row);
  const std::vector<QWidget*>& rows() const { return rows_; }
  // The dividers that show now (one fewer than the shown rows).
  int visibleDividerCount() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateDividers();

  std::vector<QWidget*> rows_;
  std::vector<QWidget*> dividers_;  // dividers_[i] stands before rows_[i]; none before the first
};

}  // namespace orvane
