#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "OrvaneFeatures/Support/Loadable.hpp"

class QStackedLayout;

namespace orvane {

class ActivityIndicator;
class SymbolLabel;
class ThemeLabel;

// Shows a value that may still be loading: "—" while idle, a small progress
// indicator while loading, the failure message with a warning symbol when the
// read failed, and the caller's content once loaded. It adds no frame or
// padding; the caller lays it out.
class LoadableView : public QWidget {
  Q_OBJECT

 public:
  // `content` is owned by the view and shown for a loaded value.
  explicit LoadableView(QWidget* content, QWidget* parent = nullptr);

  // Shows `loadable`; for a loaded value, `render` first brings the content
  // up to date with it.
  template <class T>
  void show(const Loadable<T>& loadable, const std::function<void(const T&)>& render) {
    if (const T* value = loadable.value()) {
      if (render) render(*value);
      showContent();
    } else if (loadable.isLoading()) {
      showLoading();
    } else if (const std::string* message = loadable.failureMessage()) {
      showFailure(*message);
    } else {
      showIdle();
    }
  }

  QWidget* content() const { return content_; }

  void showIdle();
  void showLoading();
  void showFailure(const std::string& message);
  void showContent();

 private:
  QStackedLayout* stack_;
  ThemeLabel* idle_;
  ActivityIndicator* loading_;
  SymbolLabel* failure_;
  QWidget* content_;
};

}  // namespace orvane
