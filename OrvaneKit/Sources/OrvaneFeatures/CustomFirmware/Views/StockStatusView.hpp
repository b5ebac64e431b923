#pragma once

#include <QWidget>

#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneFeatures/Support/Loadable.hpp"

namespace orvane {

class ActivityIndicator;
class SymbolLabel;
class ThemeLabel;

// The one-line state of the chosen definition's stock image: what to do while
// there is none, a progress line while it is fetched and checked, the failure,
// or which package was taken with its CRC. One accessible element
// ("custom.stock.status") named by the text shown.
class StockStatusView : public QWidget {
  Q_OBJECT

 public:
  explicit StockStatusView(QWidget* parent = nullptr);

  void setStock(const Loadable<FirmwarePackage>& stock);

  // The text shown now.
  QString text() const { return accessibleName(); }

 private:
  void showContent(QWidget* content, const QString& text);

  ThemeLabel* idle_;
  QWidget* loading_;
  SymbolLabel* loaded_;
  SymbolLabel* failed_;
};

}  // namespace orvane
