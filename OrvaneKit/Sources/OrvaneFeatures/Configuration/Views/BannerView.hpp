#pragma once

#include <string_view>

#include <QWidget>

namespace orvane {

class SymbolLabel;
class SymbolToolButton;

// The message at the top of the configuration screen, beside its toolbar:
// the outcome of the last operation, as a success (check mark on green) or
// an error (triangle on the warning colours), with a button that dismisses
// it. It wraps within the width it is given, and keeps its room while hidden.
class BannerView : public QWidget {
  Q_OBJECT

 public:
  explicit BannerView(QWidget* parent = nullptr);

  void setBanner(std::string_view message, bool isError);
  bool isError() const { return isError_; }

 Q_SIGNALS:
  void dismissRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SymbolLabel* label_;
  SymbolToolButton* dismiss_;
  bool isError_ = false;
};

}  // namespace orvane
