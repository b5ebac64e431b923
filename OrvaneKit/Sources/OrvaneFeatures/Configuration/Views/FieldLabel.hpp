#pragma once

#include <string_view>

#include <QWidget>

namespace orvane {

class Dot;
class ThemeLabel;

// The title of an editor row with a dot that marks a field changed in the
// draft and not yet written; the dot keeps its room when hidden, so that the
// rows do not shift as fields become dirty.
class FieldLabel : public QWidget {
  Q_OBJECT

 public:
  explicit FieldLabel(std::string_view title, QWidget* parent = nullptr);

  void setDirty(bool dirty);
  bool isDirty() const { return dirty_; }

 private:
  ThemeLabel* title_;
  Dot* dot_;
  bool dirty_ = false;
};

}  // namespace orvane
