#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/DesignSystem/EffectOption.hpp"

class QGridLayout;

namespace orvane {

// The grid of lighting-effect tiles, `columns` to a row, in the regular or
// the compact size. Shows the options it is given and reports a click as
// effectSelected(code), also for the tile that is already selected; setting
// options never emits. Each tile is a button named "<idPrefix>.<code>" whose
// accessible name is the effect's name and description "已选中" when selected.
// Disabled, the grid is drawn at half opacity and ignores clicks.
class EffectGrid : public QWidget {
  Q_OBJECT

 public:
  EffectGrid(std::int64_t columns, bool compact, std::string_view idPrefix,
             QWidget* parent = nullptr);

  void setOptions(const std::vector<EffectOption>& options);
  const std::vector<EffectOption>& options() const { return options_; }

 signals:
  void effectSelected(std::uint8_t code);

 private:
  void rebuild();

  std::int64_t columns_;
  bool compact_;
  std::string idPrefix_;
  std::vector<EffectOption> options_;
  std::vector<QWidget*> tiles_;
  QGridLayout* grid_;
};

}  // namespace orvane
