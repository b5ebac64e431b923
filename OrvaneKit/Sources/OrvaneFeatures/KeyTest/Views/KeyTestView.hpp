#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/KeyTest/KeyTestFeature.hpp"
#include "OrvaneFeatures/KeyTest/KeyTestPresentation.hpp"
#include "OrvaneFeatures/Support/Observation.hpp"
#include "OrvaneFeatures/Support/ViewStore.hpp"

class QScrollArea;
class QVBoxLayout;

namespace orvane {

class CardBackground;
class KeyboardCanvas;
class Note;
class ScreenTask;
class SymbolLabel;
class ThemeButton;
class ThemeLabel;

// The key-test section of a keyboard's page: the access prompt while access
// is missing, a failed capture's message, the status counters with their
// legend, the keyboard drawn key by key (or a placeholder for a model without
// a layout), the latest key events and a few tips. It starts the key tester
// when it comes on screen (Task) and stops it when it leaves (its work is
// cancelled, then ViewDisappeared).
//
// The suppression switch and the reset button stand in a row at the top of
// the page; a window that has a toolbar of its own may move toolbar() there.
class KeyTestView : public QWidget {
  Q_OBJECT

 public:
  using Store = ViewStore<KeyTestFeature::State, KeyTestFeature::Action>;

  explicit KeyTestView(std::shared_ptr<Store> store, QWidget* parent = nullptr);
  ~KeyTestView() override;

  QWidget* toolbar() const { return toolbar_; }
  KeyboardCanvas* canvas() const { return canvas_; }

 private:
  class LogRow;

  void send(KeyTestFeature::Action action);
  void render();
  void renderLog(const KeyTestPresentation& presentation);

  std::shared_ptr<Store> store_;
  ScreenTask* task_;
  std::optional<KeyTestPresentation> shown_;

  QWidget* toolbar_;
  ThemeButton* suppress_;
  ThemeButton* reset_;
  QWidget* prompt_;
  ThemeLabel* accessResult_;
  Note* error_;
  SymbolLabel* captureState_;
  ThemeLabel* tested_;
  ThemeLabel* pressed_;
  ThemeLabel* max_;
  ThemeLabel* events_;
  CardBackground* keyboardCard_;
  KeyboardCanvas* canvas_ = nullptr;
  ThemeLabel* emptyLog_;
  QScrollArea* logScroll_;
  std::vector<LogRow*> rows_;
  QVBoxLayout* tipsLayout_;
  std::vector<ThemeLabel*> tips_;

  // Last: ends before the widgets it renders into go.
  Observation observation_;
};

}  // namespace orvane
