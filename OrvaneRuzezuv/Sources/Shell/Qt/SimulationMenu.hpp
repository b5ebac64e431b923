#pragma once

#include <memory>

class QMenu;
class QWidget;

namespace orvane {

class SimulatedKeyboardHub;

// The "模拟设备" menu of a simulated run: "拔出键盘" (Ctrl+Alt+U) and "插入键盘"
// (Ctrl+Alt+P) unplug and plug in the simulated keyboard. Only built in
// simulation; the actions' objectNames are "simulation.unplug" and
// "simulation.plugIn". In a scenario without a keyboard ("empty") both are
// disabled under a line that says why ("simulation.noKeyboard").
QMenu* makeSimulationMenu(std::shared_ptr<SimulatedKeyboardHub> hub, QWidget* parent);

}  // namespace orvane
