/*
 * Checks the queries the lab State derives from its loaded parts. These decide which definitions
 * and variants it offers for the keyboard, how it identifies the installed firmware, and when
 * installing or restoring is allowed. The tests also check how select and upsertVariant change the
 * state. Each test starts from a fresh State or loadedState() and changes one field at a time.
 */
#include <gtest/gtest.h>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"

namespace orvane::testing::customfirmware {
namespace {

// Collects definition ids in order, so tests can compare ordering by value.
std::vector<std::string> ids(const std::vector<FirmwareDefinition>& definitions) {
  std::vector<std::string> list;
  for (const auto& definition : definitions) list.push_back(definition.id);
  return list;
}

TEST(CustomFirmwareState, AFreshStateDependsOnlyOnItsKeyboard) {
  // A fresh state differs only by its keyboard; the wired and wireless samples differ in transport
  // and interfaces.
  EXPECT_EQ(State(wiredKeyboard()), State(wiredKeyboard()));
  EXPECT_NE(State(wiredKeyboard()), State(wirelessKeyboard()));
  const State state(wiredKeyboard());
  EXPECT_TRUE(state.isConnected);
  EXPECT_TRUE(state.catalog.isIdle() && state.library.isIdle() && state.device.isIdle() &&
              state.stock.isIdle());
  EXPECT_EQ(state.phase, Phase::idle());
}

TEST(CustomFirmwareState, DefinitionsAreThoseOfTheKeyboardsModelNewestFirst) {
  // The catalog lists 0110 before 0117 and also holds a definition with another product ID. The
  // result keeps only this model's definitions, newest version first.
  EXPECT_EQ(ids(loadedState().availableDefinitions()),
            (std::vector<std::string>{"tarok75-0117", "tarok75-0110"}));
  EXPECT_TRUE(loadedState(foreignKeyboard()).availableDefinitions().empty());
  State loading = loadedState();
  loading.catalog = Loadable<DefinitionCatalog>::loading();
  EXPECT_TRUE(loading.availableDefinitions().empty());
  EXPECT_EQ(loading.currentDefinition(), nullptr);

  State otherModel = loadedState();
  // other-0100 is in the catalog but belongs to another model, so it yields no current definition.
  otherModel.definitionID = "other-0100";
  EXPECT_EQ(otherModel.currentDefinition(), nullptr);
  EXPECT_EQ(loadedState().currentDefinition()->id, "tarok75-0117");
}

TEST(CustomFirmwareState, CurrentVariantsKeepLibraryOrderForTheChosenDefinition) {
  std::vector<std::string> names;
  // Variant 3 belongs to the older definition, so only the first two appear, in library order.
  for (const auto& variant : loadedState().currentVariants()) names.push_back(variant.name);
  EXPECT_EQ(names, (std::vector<std::string>{"日常", "夜间"}));
  State older = loadedState();
  older.definitionID = "tarok75-0110";
  ASSERT_EQ(older.currentVariants().size(), 1u);
  EXPECT_EQ(older.currentVariants()[0].name, "旧版");
}

TEST(CustomFirmwareState, TheInstalledFirmwareNeedsTheDeviceAndTheCatalog) {
  EXPECT_EQ(*loadedState().installedFirmware(),
            (InstalledFirmware{InstalledFirmware::Stock{"tarok75-0117"}}));
  for (const auto& device :
       {Loadable<DeviceFirmwareStatus>::loading(), Loadable<DeviceFirmwareStatus>::failed("x")}) {
    State state = loadedState();
    state.device = device;
    EXPECT_FALSE(state.installedFirmware());
  }
  State noCatalog = loadedState();
  noCatalog.catalog = Loadable<DefinitionCatalog>::failed("x");
  EXPECT_FALSE(noCatalog.installedFirmware());
  // Without a library it is still computed, from the definitions alone.
  State noLibrary = loadedState();
  noLibrary.library = Loadable<Lab::Library>::loading();
  // 0x1111AAAA matches only a saved variant's built CRC, so with the library unloaded the firmware
  // reads as unknown.
  noLibrary.device = Loadable<DeviceFirmwareStatus>::loaded({1, 0x1111AAAA});
  EXPECT_EQ(*noLibrary.installedFirmware(),
            (InstalledFirmware{InstalledFirmware::Unknown{0x1111AAAA}}));
}

TEST(CustomFirmwareState, InstallAndRestoreConditions) {
  const struct {
    const char* label;
    Phase phase;
    bool canRestore;
  } phases[] = {
      {"idle", Phase::idle(), true},
      {"preparing", Phase::preparing(), false},
      {"flashing", Phase::flashing(1, 2, 3), false},
      {"verifying", Phase::verifyingImage(), false},
      {"waiting", Phase::waitingForReboot(), false},
      {"finished", Phase::finished("x", {1, 2}), true},
      {"failed", Phase::failed("x"), true},
  };
  // In the loaded lab each phase allows both restore and install or neither, and the busy phases
  // are exactly those that allow neither.
  for (const auto& c : phases) {
    State state = loadedState();
    state.phase = c.phase;
    EXPECT_EQ(state.canRestoreStock(), c.canRestore) << c.label;
    EXPECT_EQ(state.canInstall(), c.canRestore) << c.label;
    EXPECT_EQ(state.isWorking(), !c.canRestore) << c.label;
  }
  State unsaved = loadedState();
  // A draft rename blocks install but not restore.
  unsaved.editor->rename("x");
  EXPECT_TRUE(unsaved.canRestoreStock());
  EXPECT_FALSE(unsaved.canInstall());
  State unknown = loadedState();
  // blue is not a value of glow, so a variant carrying it cannot be installed.
  unknown.editor->reset(variant(1, "x", {{"glow", "blue"}}));
  EXPECT_FALSE(unknown.canInstall());
  // Restore also needs the update interface and a known model; each of these sample keyboards
  // lacks one.
  EXPECT_FALSE(loadedState(wirelessKeyboard()).canRestoreStock());
  EXPECT_FALSE(loadedState(foreignKeyboard()).canRestoreStock());
}

TEST(CustomFirmwareState, SelectAndUpsert) {
  State state = loadedState();
  state.select(uuid(3));  // a variant of the older definition
  // Selecting a variant of a definition other than the current one records the id but opens no
  // editor.
  EXPECT_EQ(state.selectedVariantID, uuid(3));
  EXPECT_FALSE(state.editor);

  // A replaced variant keeps its place; a new one is appended.
  FirmwareVariant renamed = library().variants[0];
  renamed.name = "改名";
  // renamed has the id of variant 1, so it replaces that variant in place; variant 9 is new and
  // goes last.
  state.upsertVariant(renamed);
  state.upsertVariant(variant(9, "新", {}));
  std::vector<std::string> names;
  for (const auto& variant : state.library.value()->variants) names.push_back(variant.name);
  EXPECT_EQ(names, (std::vector<std::string>{"改名", "夜间", "旧版", "新"}));

  for (const auto& library :
       {Loadable<Lab::Library>::loading(), Loadable<Lab::Library>::failed("x")}) {
    State unloaded = loadedState();
    unloaded.library = library;
    // Without a loaded library, upsertVariant leaves the library as it was.
    unloaded.upsertVariant(renamed);
    EXPECT_EQ(unloaded.library, library);
  }
}

TEST(CustomFirmwareState, StockPackagesCompareByIdentifier) {
  State a = loadedState();
  State b = loadedState();
  FirmwarePackage other = stockPackage();
  // Only fileMD5 differs from the package in a, and the states still compare equal because the
  // package id is the same.
  other.fileMD5 = "FF";
  b.stock = Loadable<FirmwarePackage>::loaded(other);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace orvane::testing::customfirmware
