#pragma once

// The root's and the page's tests: keyboards, and receiving the actions the
// root hands to its children. What a child then does with an action is the
// child's own (and tested with it): these tests state where actions go and in
// which order, and take each child's change of its own state from the
// child's reducer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "App/AppFeatureTestStore.hpp"
#include "App/KeyboardFeatureTestStore.hpp"
#include "OrvaneCore/Domain/ConfigurationChange.hpp"
#include "OrvaneCore/Domain/KeyboardSummary.hpp"
#include "OrvaneCore/Support/Json.hpp"
#include "OrvaneFeatures/App/AppFeature.hpp"
#include "OrvaneFeatures/App/KeyboardFeature.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "Support/FailOnIssues.hpp"

namespace orvane {

// Let TestStore show which part of a state differs.
void to_json(Json& json, const KeyboardFeature::State& state);
void to_json(Json& json, const AppFeature::State& state);

namespace testing::app {

using KF = KeyboardFeature;
using AF = AppFeature;

// A keyboard of the catalog's "QV TAROK 75" whose vendor interface has the
// registry ID `vendorInterface` (none: no vendor interface), at `location`.
KeyboardSummary catalogKeyboard(std::uint32_t location,
                                std::optional<std::uint64_t> vendorInterface = 2,
                                std::string product = "Keyboard");
// A keyboard the catalog does not know: no section reads it.
KeyboardSummary unknownKeyboard(std::uint32_t location, std::string product = "Keyboard");

// A profile change with brightness `brightness`.
ConfigurationChange profileChange(std::int64_t brightness);

// A check of a section case: it carries `Inner`, and `check` holds of it.
template <class Section, class Inner>
std::function<bool(const Section&)> carrying(std::function<bool(const Inner&)> check = nullptr) {
  return [check = std::move(check)](const Section& section) {
    const Inner* inner = std::get_if<Inner>(&section.action);
    return inner != nullptr && (!check || check(*inner));
  };
}

// Drives the page or the root with dependencies a test fills in; every
// reported issue (an unimplemented client among them) fails the test.
class FeatureTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Dependencies> shared() const {
    return std::make_shared<const Dependencies>(dependencies);
  }

  // What the page's own reducer makes of `action` (its effect dropped).
  void pageTakes(KF::State& page, const KF::Action& action) const {
    (void)KF(shared()).reduce(page, action);
  }

  // Receives the page's action of case `Case` (for which `check` holds), its
  // state changed by the page's own reducer: from the page's store, or
  // carried in Detail from the root's.
  template <class Case>
  void receivePage(TestStore<KF>& store, std::function<bool(const Case&)> check = nullptr,
                   SourceLocation location = SourceLocation::current()) const {
    std::optional<Case> seen;
    store.template receive<Case>(
        [&](const Case& chosen) {
          if (check && !check(chosen)) return false;
          seen = chosen;
          return true;
        },
        [&](KF::State& s) { pageTakes(s, KF::Action{*seen}); }, location);
  }
  template <class Case>
  void receivePage(TestStore<AF>& store, std::function<bool(const Case&)> check = nullptr,
                   SourceLocation location = SourceLocation::current()) const {
    std::optional<Case> seen;
    store.template receive<AF::Detail>(
        [&](const AF::Detail& detail) {
          const Case* chosen = std::get_if<Case>(&detail.action);
          if (chosen == nullptr || (check && !check(*chosen))) return false;
          seen = *chosen;
          return true;
        },
        [&](AF::State& s) { pageTakes(*s.detail, KF::Action{*seen}); }, location);
  }

  // Receives MenuBar carrying `Case` (for which `check` holds), the tray's
  // state changed by the tray's own reducer.
  template <class Case>
  void receiveTray(TestStore<AF>& store, std::function<bool(const Case&)> check = nullptr,
                   SourceLocation location = SourceLocation::current()) const {
    std::optional<MenuBarFeature::Action> seen;
    store.receive<AF::MenuBar>(
        [&](const AF::MenuBar& tray) {
          const Case* chosen = std::get_if<Case>(&tray.action);
          if (chosen == nullptr || (check && !check(*chosen))) return false;
          seen = tray.action;
          return true;
        },
        [&](AF::State& s) { (void)MenuBarFeature(shared()).reduce(s.menuBar, *seen); }, location);
  }

  // The five sections' KeyboardUpdated with `summary`, in the page's order,
  // each section changed by its own reducer. With `returning` (the keyboard
  // is back after it had gone) each section then asks to read it again right
  // after its update: the overview and the editor refresh, the firmware
  // screens read what the keyboard runs.
  template <class Store>
  void expectSectionsUpdated(Store& store, const std::optional<KeyboardSummary>& summary,
                             bool returning = false,
                             SourceLocation location = SourceLocation::current()) const {
    const auto same = [&](const auto& update) { return update.keyboard == summary; };
    receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::KeyboardUpdated>(same),
                          location);
    if (returning) {
      receivePage<KF::Info>(store, carrying<KF::Info, DeviceInfoFeature::Refresh>(), location);
    }
    receivePage<KF::Configuration>(
        store, carrying<KF::Configuration, ConfigurationFeature::KeyboardUpdated>(same), location);
    if (returning) {
      receivePage<KF::Configuration>(
          store, carrying<KF::Configuration, ConfigurationFeature::Refresh>(), location);
    }
    receivePage<KF::KeyTest>(store,
                             carrying<KF::KeyTest, KeyTestFeature::KeyboardUpdated>(
                                 [&](const KeyTestFeature::KeyboardUpdated& update) {
                                   return update.summary == summary;
                                 }),
                             location);
    receivePage<KF::Firmware>(store, carrying<KF::Firmware, FirmwareFeature::KeyboardUpdated>(same),
                              location);
    if (returning) {
      receivePage<KF::Firmware>(
          store, carrying<KF::Firmware, FirmwareFeature::ReadDeviceFirmware>(), location);
    }
    receivePage<KF::CustomFirmware>(
        store, carrying<KF::CustomFirmware, CustomFirmwareFeature::KeyboardUpdated>(same),
        location);
    if (returning) {
      receivePage<KF::CustomFirmware>(
          store, carrying<KF::CustomFirmware, CustomFirmwareFeature::ReadDevice>(), location);
    }
  }

  FailOnIssues failOnIssues;
  Dependencies dependencies;
};

}  // namespace testing::app
}  // namespace orvane
