#pragma once

#include <string_view>

#include <QWidget>

namespace orvane {

class SymbolView;
class ThemeLabel;

// What stands where there is nothing to show yet: a large symbol, a title and
// a description below it, centred in the space it is given. One accessible
// element named by its title and described by its description.
class PagePlaceholder : public QWidget {
  Q_OBJECT

 public:
  PagePlaceholder(std::string_view title, std::string_view symbol, std::string_view description,
                  QWidget* parent = nullptr);

  // A description that names something of this computer, such as a folder;
  // the user can select and copy it.
  void setDescription(std::string_view description);

  ThemeLabel* titleLabel() const { return title_; }
  ThemeLabel* descriptionLabel() const { return description_; }

 private:
  SymbolView* symbol_;
  ThemeLabel* title_;
  ThemeLabel* description_;
};

}  // namespace orvane
