#pragma once

// Before any Qt header: the clients bring the diagnostics port, whose emit()
// Qt's keyword of that name would break.
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"

#include <memory>
#include <variant>
#include <vector>

#include <QApplication>
#include <QScrollArea>

#include "OrvaneFeatures/Support/Qt/QtMainThread.hpp"
#include "OrvaneFeatures/Support/Store.hpp"

namespace orvane::viewtest {

// A screen `View` of feature `F` over a real store, in a window of its own,
// with a record of every action that reached the feature.
template <class F, class View>
class ScreenHarness {
 public:
  // The feature, remembering what reached it.
  struct Recorder {
    using State = typename F::State;
    using Action = typename F::Action;
    F feature;
    std::vector<Action>* sent;
    Effect<Action> reduce(State& state, const Action& action) {
      sent->push_back(action);
      return feature.reduce(state, action);
    }
  };

  // Shows a new screen over `state` (the previous one goes first) and sizes
  // its window to the whole scrolling content.
  View* show(typename F::State state, const Dependencies& dependencies, int width = 900) {
    view.reset();
    sent.clear();
    store = std::make_unique<Store<Recorder>>(
        std::move(state), Recorder{F(std::make_shared<const Dependencies>(dependencies)), &sent},
        StoreOptions{.postToMain = qtMainThreadPost()});
    view = std::make_unique<View>(store->view());
    view->resize(width, 600);
    view->show();
    fit();
    return view.get();
  }

  // Lets delivered actions arrive and fits the window to the content.
  void fit() {
    for (int round = 0; round < 5; ++round) QApplication::processEvents();
    auto* area = view->template findChild<QScrollArea*>();
    const int content = area->widget()->sizeHint().height();
    view->resize(view->width(), content + (view->height() - area->viewport()->height()) + 4);
    QApplication::processEvents();
  }

  template <class Case>
  int count() const {
    int n = 0;
    for (const auto& action : sent) n += std::holds_alternative<Case>(action) ? 1 : 0;
    return n;
  }

  const typename F::State& state() const { return store->state(); }

  std::vector<typename F::Action> sent;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<View> view;
};

}  // namespace orvane::viewtest
