/*
 * Checks the Qt menu that makeSimulationMenu builds over a SimulatedKeyboardHub. Actions are found
 * by object name, and their effect is checked through the hub's keyboard list. With a keyboard in
 * the scenario, unplug and plug-in are enabled; without one, a disabled notice comes first and
 * both are disabled.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "OrvaneCore/Diagnostics/Diagnostics.hpp"
#include "OrvaneSimulation/SimulatedKeyboardHub.hpp"
#include "OrvaneSimulation/SimulatedKeyboardScenario.hpp"
#include "Shell/Qt/SimulationMenu.hpp"

namespace orvane {
namespace {

// findChild returns null when no action has that name, which is how the tests tell a missing
// notice from a present one.
QAction* action(QMenu* menu, const char* name) {
  return menu->findChild<QAction*>(QString::fromLatin1(name));
}

TEST(SimulationMenu, OffersUnplugAndPlugInForAScenarioWithAKeyboard) {
  QWidget window;
  auto hub =
      SimulatedKeyboardHub::make(parseSimulationScenario("wireless"), Diagnostics::disabled());
  QMenu* menu = makeSimulationMenu(hub, &window);
  ASSERT_NE(action(menu, "simulation.unplug"), nullptr);
  EXPECT_TRUE(action(menu, "simulation.unplug")->isEnabled());
  EXPECT_TRUE(action(menu, "simulation.plugIn")->isEnabled());
  EXPECT_EQ(action(menu, "simulation.noKeyboard"), nullptr);
  // Unplugging empties the hub's keyboard list and plugging in brings back exactly one, so the
  // menu acts on the hub it was given.
  action(menu, "simulation.unplug")->trigger();
  EXPECT_TRUE(hub->keyboards().empty());
  action(menu, "simulation.plugIn")->trigger();
  EXPECT_EQ(hub->keyboards().size(), 1u);
}

TEST(SimulationMenu, AScenarioWithoutAKeyboardSaysSoInsteadOfOfferingNothing) {
  QWidget window;
  auto hub = SimulatedKeyboardHub::make(parseSimulationScenario("empty"), Diagnostics::disabled());
  QMenu* menu = makeSimulationMenu(hub, &window);
  QAction* none = action(menu, "simulation.noKeyboard");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), QStringLiteral("此模拟场景没有键盘可插拔"));
  EXPECT_FALSE(none->isEnabled());
  // The notice must sit ahead of the disabled unplug and plug-in entries.
  EXPECT_EQ(menu->actions().front(), none);
  EXPECT_FALSE(action(menu, "simulation.unplug")->isEnabled());
  EXPECT_FALSE(action(menu, "simulation.plugIn")->isEnabled());
}

}  // namespace
}  // namespace orvane
