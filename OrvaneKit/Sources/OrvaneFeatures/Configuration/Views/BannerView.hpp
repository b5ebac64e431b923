#pragma once

#include <string_view>

#include <QWidget>

namespace orvane {

class SymbolLabel;
class SymbolToolButton;

// The one-line banner across the top of the configuration screen: the
// outcome of the last operation, as a success (check mark on green) or an
// error (triangle on the warning colours), with a button that dismisses it.
// A message longer than the row ends in an ellipsis, whole in its tooltip.
class BannerView : public QWidget {
  Q_OBJECT

 public:
  explicit BannerView(QWidget* parent = nullptr);

  void setBanner(std::string_view message, bool isError);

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
