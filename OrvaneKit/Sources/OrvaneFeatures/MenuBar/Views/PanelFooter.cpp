/*
 * Builds the panel's last row: a link button that opens the main window, a stretch, then a
 * 26-pixel symbol button for each entry of a small table. Each button captures its own copy of the
 * callback and calls it only when one was given, so an empty callback leaves the click doing
 * nothing. The first table button is kept so the panel can switch refreshing on and off.
 */
#include "OrvaneFeatures/MenuBar/Views/PanelFooter.hpp"

#include <QHBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolToolButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"

namespace orvane {

PanelFooter::PanelFooter(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      openMain_(new ThemeButton("打开 ORVANE Ruzezuv", ThemeButton::Style::link, this)) {
  openMain_->setObjectName(QStringLiteral("menubar.openMain"));
  openMain_->setSymbol(std::string("macwindow"));
  connect(openMain_, &QAbstractButton::clicked, this, [call = callbacks.onOpenMainWindow] {
    if (call) call();
  });

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(openMain_);
  layout->addStretch(1);

  struct Item {
    const char* symbol;
    const char* text;
    const char* id;
    std::function<void()> call;
  };
  // The order here is the order on screen, and the first entry becomes refresh_.
  const Item items[] = {
      {"arrow.clockwise", "刷新", "menubar.refresh", callbacks.onRefresh},
      {"stethoscope", "诊断", "menubar.diagnostics", callbacks.onOpenDiagnostics},
      {"gearshape", "设置", "menubar.settings", callbacks.onOpenSettings},
      {"power", "退出", "menubar.quit", callbacks.onQuit},
  };
  for (const auto& item : items) {
    auto* button = new SymbolToolButton(item.symbol, 15, ViewColor::secondary(), this);
    button->setObjectName(QString::fromUtf8(item.id));
    button->setFixedSize(26, 26);
    button->setToolTip(plainToolTip(item.text));
    button->setAccessibleName(QString::fromUtf8(item.text));
    connect(button, &QToolButton::clicked, this, [call = item.call] {
      if (call) call();
    });
    layout->addWidget(button);
    // refresh_ starts null, so only the first button is kept; moving "刷新" down the table would
    // make setCanRefresh enable a different button.
    if (refresh_ == nullptr) refresh_ = button;
  }
}

// refresh_ is always set here, because the constructor's table is never empty.
void PanelFooter::setCanRefresh(bool canRefresh) { refresh_->setEnabled(canRefresh); }

}  // namespace orvane

#include "moc_PanelFooter.cpp"
