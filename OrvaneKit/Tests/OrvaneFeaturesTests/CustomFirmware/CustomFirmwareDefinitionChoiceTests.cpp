#include <gtest/gtest.h>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"

// Which definition the lab chooses by itself. The catalog offers the newer
// definition (0117) first; a keyboard that runs the older one (0110), stock
// or a build of it, must get the older one, or an install would move it to
// the newer version behind the user's back.
namespace orvane::testing::customfirmware {
namespace {

class CustomFirmwareDefinitionChoice : public CustomFirmwareTest {};

constexpr std::uint32_t kOlderStockCRC = 0x0000AB10;
constexpr std::uint32_t kNewerStockCRC = 0x0000AB17;

// A lab that has loaded the library and nothing else yet.
State withLibrary(Lab::Library library) {
  State state(wiredKeyboard());
  state.library = Loadable<Lab::Library>::loaded(std::move(library));
  return state;
}

// library() with "旧版", the older definition's variant, built.
Lab::Library libraryWithOlderBuild() {
  Lab::Library saved = library();
  saved.variants[2].builtCRC = 0x3333CCCC;
  return saved;
}

// library() with the history of a build of the older definition that no
// saved variant carries any more.
Lab::Library libraryWithOlderRecord() {
  Lab::Library saved = library();
  FirmwareFlashRecord older = record(9, 0x4444DDDD, saved.variants[2]);
  older.definitionID = "tarok75-0110";
  saved.records = {older};
  return saved;
}

struct ChoiceCase {
  const char* label;
  Lab::Library library;
  DeviceFirmwareStatus device;
  std::string definitionID;
};

std::vector<ChoiceCase> cases() {
  return {
      {"the older stock image", library(), {0x0110, kOlderStockCRC}, "tarok75-0110"},
      {"the newer stock image", library(), {0x0117, kNewerStockCRC}, "tarok75-0117"},
      {"a saved variant of the older",
       libraryWithOlderBuild(),
       {0x0110, 0x3333CCCC},
       "tarok75-0110"},
      {"an earlier build of the older",
       libraryWithOlderRecord(),
       {0x0110, 0x4444DDDD},
       "tarok75-0110"},
      // Built elsewhere: only its version tells what it was built on.
      {"an unknown build of the older", library(), {0x0110, 0x5555EEEE}, "tarok75-0110"},
      {"unknown firmware", library(), {0x0999, 0x5555EEEE}, "tarok75-0117"},
      {"another model's stock image", library(), {0x0100, 0x0000AB00}, "tarok75-0117"},
  };
}

// The definition's first variant: "日常" of the newer, "旧版" of the older.
std::optional<UUID> firstVariant(const std::string& definitionID) {
  return definitionID == "tarok75-0110" ? uuid(3) : uuid(1);
}

TEST_F(CustomFirmwareDefinitionChoice, TheCatalogThenTheDeviceChooseWhatTheKeyboardRuns) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(withLibrary(c.library), lab());
    // Not read yet: the first definition, for the moment.
    store.send(Lab::CatalogLoaded{catalog()}, [](State& s) {
      s.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
      s.definitionID = "tarok75-0117";
      s.select(uuid(1));
    });
    store.send(Lab::DeviceLoaded{c.device}, [&](State& s) {
      s.device = Loadable<DeviceFirmwareStatus>::loaded(c.device);
      s.definitionID = c.definitionID;
      s.select(firstVariant(c.definitionID));
    });
  }
}

TEST_F(CustomFirmwareDefinitionChoice, TheDeviceThenTheCatalogChooseWhatTheKeyboardRuns) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(withLibrary(c.library), lab());
    store.send(Lab::DeviceLoaded{c.device},
               [&](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loaded(c.device); });
    store.send(Lab::CatalogLoaded{catalog()}, [&](State& s) {
      s.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
      s.definitionID = c.definitionID;
      s.select(firstVariant(c.definitionID));
    });
  }
}

// The lab chose the newer definition before the keyboard was read; a read
// that shows the older one changes the choice only when nothing of the
// user's goes with it.
TEST_F(CustomFirmwareDefinitionChoice, AReadKeepsAChoiceThatIsNotTheLabsToChange) {
  const DeviceFirmwareStatus older{0x0110, kOlderStockCRC};
  const auto chosenByLab = [](State& s) {
    s.stock = Loadable<FirmwarePackage>::idle();
    s.device = Loadable<DeviceFirmwareStatus>::loading();
  };
  const struct {
    const char* label;
    State state;
  } kept[] = {
      {"picked by the user", loadedStateWith([&](State& s) {
         chosenByLab(s);
         s.isDefinitionChosenByUser = true;
       })},
      {"edited", loadedStateWith([&](State& s) {
         chosenByLab(s);
         s.editor->rename("周末");
       })},
      {"with its stock image",
       loadedStateWith([&](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); })},
      {"fetching its stock image", loadedStateWith([&](State& s) {
         chosenByLab(s);
         s.stock = Loadable<FirmwarePackage>::loading();
       })},
      {"writing", loadedStateWith([&](State& s) {
         chosenByLab(s);
         s.phase = Phase::waitingForReboot();
       })},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(c.state, lab());
    store.send(Lab::DeviceLoaded{older},
               [&](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loaded(older); });
  }
  // A failed read tells nothing about the firmware: the lab's choice for the
  // older firmware stays.
  State olderChosen = loadedStateWith([&](State& s) {
    chosenByLab(s);
    s.definitionID = "tarok75-0110";
    s.select(uuid(3));
  });
  TestStore<Lab> store(olderChosen, lab());
  store.send(Lab::DeviceLoaded{Error(OrvaneError::timeout("读固件"))},
             [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::failed("超时：读固件"); });
}

// The user's pick, also of the definition the lab had chosen, outlasts the
// read of every later appearance of the page, whatever the keyboard runs.
TEST_F(CustomFirmwareDefinitionChoice, TheUsersPickOutlastsALaterRead) {
  State initial = withLibrary(library());
  initial.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
  initial.definitionID = "tarok75-0117";
  initial.select(uuid(1));
  const struct {
    std::string picked;
    DeviceFirmwareStatus device;
  } picks[] = {
      {"tarok75-0110", {0x0117, kNewerStockCRC}},
      {"tarok75-0117", {0x0110, kOlderStockCRC}},
  };
  for (const auto& c : picks) {
    SCOPED_TRACE(c.picked);
    client.deviceFirmware = [&](const KeyboardSummary&) { return c.device; };
    TestStore<Lab> store(initial, lab());
    store.send(Lab::SelectDefinition{c.picked}, [&](State& s) {
      s.definitionID = c.picked;
      s.isDefinitionChosenByUser = true;
      s.select(firstVariant(c.picked));
    });
    store.send(Lab::Task{});
    store.receive<Lab::ReadDevice>(
        [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
    store.receive<Lab::DeviceLoaded>(
        [&](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loaded(c.device); });
    store.finish();
  }
}

}  // namespace
}  // namespace orvane::testing::customfirmware
