/*
 * Builds the simulation menu, whose unplug and plug-in actions act directly on the hub. The menu
 * is parented to the given widget, and each action's lambda holds its own copy of the hub pointer.
 * A scenario without a device gets a disabled notice line, and both actions are disabled.
 */
#include "Shell/Qt/SimulationMenu.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"

namespace orvane {

QMenu* makeSimulationMenu(std::shared_ptr<SimulatedKeyboardHub> hub, QWidget* parent) {
  auto* menu = new QMenu(QStringLiteral("模拟设备"), parent);
  menu->setObjectName(QStringLiteral("simulation.menu"));
  // A scenario without a keyboard has none to plug in: the menu says so
  // instead of offering commands that do nothing.
  const bool hasKeyboard = hub->scenario().device != SimulatedKeyboardScenario::Device::none;
  if (!hasKeyboard) {
    QAction* none = menu->addAction(QStringLiteral("此模拟场景没有键盘可插拔"));
    none->setObjectName(QStringLiteral("simulation.noKeyboard"));
    none->setEnabled(false);
    menu->addSeparator();
  }
  // The lambda's copy of the shared pointer keeps the hub alive for as long as the action exists.
  QAction* unplug = menu->addAction(QStringLiteral("拔出键盘"), [hub] { hub->unplug(); });
  unplug->setObjectName(QStringLiteral("simulation.unplug"));
  unplug->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
  QAction* plugIn = menu->addAction(QStringLiteral("插入键盘"), [hub] { hub->plugIn(); });
  plugIn->setObjectName(QStringLiteral("simulation.plugIn"));
  plugIn->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
  // The actions are still built when disabled, so their object names and shortcuts exist in every
  // scenario.
  unplug->setEnabled(hasKeyboard);
  plugIn->setEnabled(hasKeyboard);
  return menu;
}

}  // namespace orvane
