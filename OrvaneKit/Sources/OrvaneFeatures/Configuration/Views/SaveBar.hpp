#pragma once

#include <optional>

#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

class QShortcut;

namespace orvane {

class SymbolView;
class ThemeButton;
class ThemeLabel;

// The floating bar under the editing column while the draft has changes or
// a write runs: how many changes wait, or that the keyboard is being
// configured, with "放弃修改" and "写入键盘" (also Ctrl+S). Writing does not
// block editing, so the write button depends only on the connection and on
// edits that no write covers yet. Hidden, it takes no room.
class SaveBar : public QWidget {
  Q_OBJECT

 public:
  explicit SaveBar(QWidget* parent = nullptr);

  void setPresentation(const SaveBarPresentation& presentation);

 signals:
  void saveRequested();
  void discardRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SaveBarPresentation> shown_;
  SymbolView* icon_;
  ThemeLabel* status_;
  ThemeButton* discard_;
  ThemeButton* save_;
  QShortcut* shortcut_;
};

}  // namespace orvane
