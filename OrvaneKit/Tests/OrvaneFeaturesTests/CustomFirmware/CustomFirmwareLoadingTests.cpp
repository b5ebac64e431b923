/*
 * Covers how the custom firmware feature loads what it shows: the definition catalog, the variant
 * library with its flash history, the keyboard's firmware reading, and the stock package of the
 * chosen definition. The page's Task action starts the catalog load, a keyboard read and a library
 * reload, and the tests fix their arrival order with gates and cover cancellation when the page
 * leaves. Results set the chosen definition and the selected variant. A chosen definition still in
 * the catalog is kept, and otherwise the model's first one is chosen; the keyboard's firmware
 * never decides. Stock results are tagged with a definition id, so a result for another definition
 * is dropped, and choosing a new definition stops a running request.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "CustomFirmware/CustomFirmwareTestSupport.hpp"

namespace orvane::testing::customfirmware {
namespace {

class CustomFirmwareLoading : public CustomFirmwareTest {};

TEST_F(CustomFirmwareLoading,
       TheFirstAppearanceLoadsCatalogAndLibraryAndChoosesTheNewestDefinition) {
  // Over the receiver no read is made, so that the two loads are the only work;
  // the library waits for the catalog to have arrived.
  Gate libraryGate;
  // The catalog answers at once while the library blocks on the gate, which fixes CatalogLoaded
  // before LibraryLoaded.
  client.loadDefinitions = [] { return catalog(); };
  client.variants = [&] {
    libraryGate.wait();
    return library().variants;
  };
  client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
  // A wireless keyboard, so ReadDevice fails at once with the wired-only text instead of calling
  // the client.
  TestStore<Lab> store(State(wirelessKeyboard()), lab());

  // Task marks only the catalog as loading; the read and the reload arrive as separate actions
  // with their own changes.
  store.send(Lab::Task{}, [](State& s) { s.catalog = Loadable<DefinitionCatalog>::loading(); });
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::failed(Lab::kWiredOnlyText); });
  store.receive<Lab::ReloadLibrary>(
      [](State& s) { s.library = Loadable<Lab::Library>::loading(); });
  // The newest of the model's two definitions; no variant while the library loads.
  store.receive<Lab::CatalogLoaded>([](State& s) {
    s.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
    s.definitionID = "tarok75-0117";
  });
  libraryGate.open();
  store.receive<Lab::LibraryLoaded>([](State& s) {
    s.library = Loadable<Lab::Library>::loaded(library());
    // When the library arrives, its first variant, uuid(1), is selected for the chosen definition.
    s.select(uuid(1));
  });
  store.finish();
}

TEST_F(CustomFirmwareLoading, TheCatalogComesWithTheFolderTheUserPutsDefinitionsIn) {
  // Whatever folder the client reports is copied into the state along with the catalog.
  client.definitionsFolder = "/home/ann/data/OrvaneRuzezuv/CustomFirmware/Definitions";
  TestStore<Lab> store(State(wiredKeyboard()), lab());
  store.send(Lab::CatalogLoaded{DefinitionCatalog{}}, [](State& s) {
    s.catalog = Loadable<DefinitionCatalog>::loaded(DefinitionCatalog{});
    s.definitionsFolder = "/home/ann/data/OrvaneRuzezuv/CustomFirmware/Definitions";
  });
  store.finish();
}

// With catalog and library already loaded, Task only reads the keyboard.
TEST_F(CustomFirmwareLoading, ALaterAppearanceOnlyReadsTheKeyboard) {
  client.deviceFirmware = [](const KeyboardSummary& keyboard) {
    EXPECT_EQ(keyboard, wiredKeyboard());
    return DeviceFirmwareStatus{0x0117, 0x1111AAAA};
  };
  State initial = loadedState();
  initial.device = Loadable<DeviceFirmwareStatus>::idle();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::Task{});
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
  store.receive<Lab::DeviceLoaded>([](State& s) {
    s.device = Loadable<DeviceFirmwareStatus>::loaded({0x0117, 0x1111AAAA});
  });
  store.finish();
}

TEST_F(CustomFirmwareLoading, ALoadCancelledWhenThePageLeftStartsAgainWhenItReturns) {
  Gate libraryGate;
  client.loadDefinitions = [] { return singleCatalog(); };
  client.variants = [&] {
    libraryGate.wait();
    return std::vector<FirmwareVariant>{};
  };
  client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
  TestStore<Lab> store(State(wirelessKeyboard()), lab());

  // The page appears and leaves before anything arrives: its work is cancelled
  // and both fields stay loading.
  const TaskHandle page =
      store.send(Lab::Task{}, [](State& s) { s.catalog = Loadable<DefinitionCatalog>::loading(); });
  store.receive<Lab::ReadDevice>(
      [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::failed(Lab::kWiredOnlyText); });
  store.receive<Lab::ReloadLibrary>(
      [](State& s) { s.library = Loadable<Lab::Library>::loading(); });
  // Cancelling while the catalog and the library are still pending means neither result reaches
  // the store.
  page.cancel();

  // It returns: both loads start again instead of leaving the page on its
  // spinners for good.
  store.send(Lab::Task{});
  // The second Task changes no state, since both fields are still loading, yet it starts both
  // loads again.
  store.receive<Lab::ReadDevice>();
  store.receive<Lab::ReloadLibrary>();
  store.receive<Lab::CatalogLoaded>([](State& s) {
    s.catalog = Loadable<DefinitionCatalog>::loaded(singleCatalog());
    s.definitionID = "tarok75-0117";
  });
  // Opening the gate lets the library answer, so its empty library is the last action received.
  libraryGate.open();
  store.receive<Lab::LibraryLoaded>(
      [](State& s) { s.library = Loadable<Lab::Library>::loaded(Lab::Library{}); });
  store.finish();
}

// A failed catalog is loaded again on the next Task. The library is already loaded, so no reload
// is received, and the catalog result also selects uuid(1).
TEST_F(CustomFirmwareLoading, AFailedCatalogIsLoadedAgainOnTheNextAppearance) {
  client.loadDefinitions = [] { return catalog(); };
  State initial = loadedState(wirelessKeyboard());
  initial.catalog = Loadable<DefinitionCatalog>::failed("x");
  initial.definitionID.reset();
  initial.select(std::nullopt);
  initial.device = Loadable<DeviceFirmwareStatus>::failed(Lab::kWiredOnlyText);
  TestStore<Lab> store(initial, lab());
  store.send(Lab::Task{}, [](State& s) { s.catalog = Loadable<DefinitionCatalog>::loading(); });
  // The device already shows the wired-only failure, so this read changes nothing.
  store.receive<Lab::ReadDevice>();
  store.receive<Lab::CatalogLoaded>([](State& s) {
    s.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
    s.definitionID = "tarok75-0117";
    s.select(uuid(1));
  });
  store.finish();
}

TEST_F(CustomFirmwareLoading, ACatalogKeepsTheChosenDefinitionOrDropsAStaleOne) {
  State chosen = loadedState();
  chosen.definitionID = "tarok75-0110";
  chosen.select(uuid(3));
  {
    TestStore<Lab> store(chosen, lab());
    // The same catalog with the chosen definition still in it: the state stays exactly as it was,
    // uuid(3) included.
    store.send(Lab::CatalogLoaded{catalog()});
  }
  // The chosen definition is gone from the new catalog: the first one for the
  // model is chosen, with its first variant.
  {
    TestStore<Lab> store(chosen, lab());
    store.send(Lab::CatalogLoaded{singleCatalog()}, [](State& s) {
      s.catalog = Loadable<DefinitionCatalog>::loaded(singleCatalog());
      s.definitionID = "tarok75-0117";
      s.select(uuid(1));
    });
  }
  // A failed catalog leaves nothing chosen.
  {
    TestStore<Lab> store(chosen, lab());
    // A failed catalog clears the definition, the selection and the editor, and shows the storage
    // error with its prefix.
    store.send(Lab::CatalogLoaded{Error(OrvaneError::storage("磁盘错误"))}, [](State& s) {
      s.catalog = Loadable<DefinitionCatalog>::failed("读写本地文件失败：磁盘错误");
      s.definitionID.reset();
      s.selectedVariantID.reset();
      s.editor.reset();
    });
  }
  // A keyboard of an unknown model never gets a definition.
  {
    TestStore<Lab> store(State(foreignKeyboard()), lab());
    // Unknown model: the catalog is stored, but no definition or variant is chosen.
    store.send(Lab::CatalogLoaded{catalog()},
               [](State& s) { s.catalog = Loadable<DefinitionCatalog>::loaded(catalog()); });
  }
}

// The catalog's first definition for the model is chosen whatever the
// keyboard runs, and a read of the keyboard, before the catalog or after it,
// only shows what it runs: the choice is the user's to change.
TEST_F(CustomFirmwareLoading, TheKeyboardsFirmwareDoesNotChooseTheDefinition) {
  Lab::Library withOlderBuild = library();
  // The third variant gets the CRC of the second case, so the device appears to run a saved
  // variant of the older definition.
  withOlderBuild.variants[2].builtCRC = 0x3333CCCC;
  const struct {
    const char* label;
    Lab::Library library;
    DeviceFirmwareStatus device;
  } cases[] = {
      {"the older definition's stock image", library(), {0x0110, 0x0000AB10}},
      {"a saved variant of the older definition", withOlderBuild, {0x0110, 0x3333CCCC}},
      {"an unknown build of the older version", library(), {0x0110, 0x5555EEEE}},
  };
  // The expected result of the catalog in every case: the first definition and its first variant.
  const auto chooseTheFirst = [](State& s) {
    s.catalog = Loadable<DefinitionCatalog>::loaded(catalog());
    s.definitionID = "tarok75-0117";
    s.select(uuid(1));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    State initial(wiredKeyboard());
    initial.library = Loadable<Lab::Library>::loaded(c.library);
    const auto read = [&](State& s) {
      s.device = Loadable<DeviceFirmwareStatus>::loaded(c.device);
    };
    {
      TestStore<Lab> store(initial, lab());
      store.send(Lab::CatalogLoaded{catalog()}, chooseTheFirst);
      store.send(Lab::DeviceLoaded{c.device}, read);
    }
    {
      TestStore<Lab> store(initial, lab());
      store.send(Lab::DeviceLoaded{c.device}, read);
      store.send(Lab::CatalogLoaded{catalog()}, chooseTheFirst);
    }
  }
}

// A reload rebases the unsaved rename onto the reloaded variant. The name 周末 is kept and the
// selections come from disk.
TEST_F(CustomFirmwareLoading, ALibraryReloadKeepsUnsavedEditsOnTheReloadedVariant) {
  State initial = loadedState();
  initial.editor->rename("周末");
  Lab::Library reloaded = library();
  reloaded.variants[0].selections = {{"fnlock", "on"}, {"glow", "on"}};
  {
    TestStore<Lab> store(initial, lab());
    store.send(Lab::LibraryLoaded{reloaded}, [&](State& s) {
      s.library = Loadable<Lab::Library>::loaded(reloaded);
      s.editor->rebase(reloaded.variants[0]);
    });
    EXPECT_EQ(store.state().editor->draft(),
              (VariantDraft{"周末", {{"fnlock", "on"}, {"glow", "on"}}}));
  }
  // A saving editor is left exactly as it is.
  ASSERT_TRUE(initial.editor->beginSaving());
  {
    TestStore<Lab> store(initial, lab());
    // No rebase is expected while the editor is saving.
    store.send(Lab::LibraryLoaded{reloaded},
               [&](State& s) { s.library = Loadable<Lab::Library>::loaded(reloaded); });
  }
}

// The edited variant uuid(2) is gone from the reload, so the state matches one where uuid(1) has
// just been selected, and the unsaved rename goes.
TEST_F(CustomFirmwareLoading, ALibraryWithoutTheEditedVariantSelectsTheFirstOne) {
  State initial = loadedState();
  initial.select(uuid(2));
  initial.editor->rename("周末");
  Lab::Library reloaded = library();
  reloaded.variants.erase(reloaded.variants.begin() + 1);
  TestStore<Lab> store(initial, lab());
  store.send(Lab::LibraryLoaded{reloaded}, [&](State& s) {
    s.library = Loadable<Lab::Library>::loaded(reloaded);
    s.select(uuid(1));
  });
  // A failure keeps the editor and the selection.
  store.send(Lab::LibraryLoaded{Error(OrvaneError::storage("x"))},
             [](State& s) { s.library = Loadable<Lab::Library>::failed("读写本地文件失败：x"); });
}

// Two reloads in a row deliver a single LibraryLoaded, and finish proves that no second one
// follows.
TEST_F(CustomFirmwareLoading, TwoReloadsDeliverOnlyOneLibrary) {
  std::atomic<int> calls = 0;
  client.variants = [&] {
    // The counter gives each call's variant a distinct id, so whichever call delivers can be told
    // apart.
    return std::vector<FirmwareVariant>{variant(static_cast<std::uint8_t>(++calls), "v", {})};
  };
  client.flashRecords = [] { return std::vector<FirmwareFlashRecord>{}; };
  TestStore<Lab> store(State(wiredKeyboard()), lab());
  store.send(Lab::ReloadLibrary{}, [](State& s) { s.library = Loadable<Lab::Library>::loading(); });
  // The second reload changes nothing, since the library is already loading.
  store.send(Lab::ReloadLibrary{});
  Lab::Library delivered;
  // The predicate accepts any LibraryLoaded and keeps its library, so the expected state matches
  // whichever call won.
  store.receive<Lab::LibraryLoaded>(
      [&](const Lab::LibraryLoaded& loaded) {
        delivered = std::get<Lab::Library>(loaded.result);
        return true;
      },
      [&](State& s) { s.library = Loadable<Lab::Library>::loaded(delivered); });
  store.finish();
}

// A throwing variants read fails the library with the storage prefix and never reads the flash
// history.
TEST_F(CustomFirmwareLoading, AFailingVariantsReadSkipsTheHistory) {
  client.variants = []() -> std::vector<FirmwareVariant> { throw OrvaneError::storage("坏"); };
  // client.flashRecords stays unimplemented: calling it fails the test.
  TestStore<Lab> store(State(wiredKeyboard()), lab());
  store.send(Lab::ReloadLibrary{}, [](State& s) { s.library = Loadable<Lab::Library>::loading(); });
  store.receive<Lab::LibraryLoaded>(
      [](State& s) { s.library = Loadable<Lab::Library>::failed("读写本地文件失败：坏"); });
  store.finish();
}

TEST_F(CustomFirmwareLoading, ReadingTheKeyboardNeedsTheCableAndNoWrite) {
  // Disconnected: the last reading stays.
  State disconnected = loadedState();
  disconnected.isConnected = false;
  {
    TestStore<Lab> store(disconnected, lab());
    // Disconnected: no state change and no effect.
    store.send(Lab::ReadDevice{});
  }
  State writing = loadedState();
  writing.phase = Phase::waitingForReboot();
  {
    TestStore<Lab> store(writing, lab());
    // During a write no read starts.
    store.send(Lab::ReadDevice{});
    // A result that arrives during a write is still applied.
    store.send(Lab::DeviceLoaded{DeviceFirmwareStatus{1, 2}}, [](State& s) {
      s.device = Loadable<DeviceFirmwareStatus>::loaded({1, 2});
    });
  }
  {
    TestStore<Lab> store(loadedState(wirelessKeyboard()), lab());
    // Over the receiver the read fails at once with the wired-only message, without calling the
    // client.
    store.send(Lab::ReadDevice{}, [](State& s) {
      s.device = Loadable<DeviceFirmwareStatus>::failed("需要用 USB 线有线连接键盘才能读取固件");
    });
  }
  // A timed-out read is shown with the 超时 prefix.
  client.deviceFirmware = [](const KeyboardSummary&) -> DeviceFirmwareStatus {
    throw OrvaneError::timeout("读固件");
  };
  {
    TestStore<Lab> store(loadedState(), lab());
    store.send(Lab::ReadDevice{},
               [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::loading(); });
    store.receive<Lab::DeviceLoaded>(
        [](State& s) { s.device = Loadable<DeviceFirmwareStatus>::failed("超时：读固件"); });
    store.finish();
  }
}

// Choosing another definition during a fetch resets the stock to idle, drops the install and
// selects that definition's variant uuid(3). finish shows that the fetch delivered nothing.
TEST_F(CustomFirmwareLoading, ChoosingADefinitionResetsItsStockAndStopsARunningRequest) {
  std::atomic<bool> fetched = false;
  client.stockPackage = [&](const FirmwareDefinition&) {
    fetched = true;
    return stockPackage();
  };
  State initial = loadedState();
  initial.stock = Loadable<FirmwarePackage>::idle();
  initial.install = stockInstall();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::FetchStockTapped{},
             [](State& s) { s.stock = Loadable<FirmwarePackage>::loading(); });
  store.send(Lab::SelectDefinition{"tarok75-0110"}, [](State& s) {
    s.definitionID = "tarok75-0110";
    s.stock = Loadable<FirmwarePackage>::idle();
    s.install.reset();
    s.select(uuid(3));
  });
  // The cancelled request sends nothing, whether or not its package came.
  store.finish();
}

TEST_F(CustomFirmwareLoading, ChoosingADefinitionIsIgnoredWhenNothingWouldChange) {
  State writing = loadedState();
  // Any flashing phase blocks choosing a definition.
  writing.phase = Phase::flashing(1, 2, 3);
  const struct {
    const char* label;
    State state;
    std::string id;
  } cases[] = {
      {"the same definition", loadedState(), "tarok75-0117"},
      {"another model's definition", loadedState(), "other-0100"},
      {"an unknown id", loadedState(), "nope"},
      {"during a write", writing, "tarok75-0110"},
  };
  // Each case must change nothing and start nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestStore<Lab> store(c.state, lab());
    store.send(Lab::SelectDefinition{c.id});
  }
}

// Picking the definition already chosen stops nothing: its stock request
// goes on and delivers.
TEST_F(CustomFirmwareLoading, ChoosingTheChosenDefinitionKeepsItsStockRequest) {
  Gate stockGate;
  client.stockPackage = [&](const FirmwareDefinition&) {
    stockGate.wait();
    return stockPackage();
  };
  State initial = loadedState();
  initial.stock = Loadable<FirmwarePackage>::idle();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::FetchStockTapped{},
             [](State& s) { s.stock = Loadable<FirmwarePackage>::loading(); });
  // The same id changes nothing and leaves the request running.
  store.send(Lab::SelectDefinition{"tarok75-0117"});
  stockGate.open();
  store.receive<Lab::StockLoaded>(
      [](State& s) { s.stock = Loadable<FirmwarePackage>::loaded(stockPackage()); });
  store.finish();
}

// An import started during a download replaces it. Only one StockLoaded arrives, for tarok75-0117,
// and it carries the local-file package.
TEST_F(CustomFirmwareLoading, AFileImportReplacesAPendingDownload) {
  client.stockPackage = [](const FirmwareDefinition&) { return stockPackage(); };
  client.importStock = [](const FirmwareDefinition& definition, const std::filesystem::path& file) {
    EXPECT_EQ(definition.id, "tarok75-0117");
    EXPECT_EQ(file, std::filesystem::path("/home/user/下载/TAROK75_0117.exe"));
    return localStockPackage();
  };
  State initial = loadedState();
  initial.stock = Loadable<FirmwarePackage>::idle();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::FetchStockTapped{},
             [](State& s) { s.stock = Loadable<FirmwarePackage>::loading(); });
  // A second fetch while one runs does nothing; an import takes its place.
  store.send(Lab::FetchStockTapped{});
  store.send(Lab::ImportStockTapped{}, [](State& s) { s.isImporting = true; });
  // Closing the importer goes through a binding action and only clears the flag.
  store.send(BindingAction<State>::set(&State::isImporting, false),
             [](State& s) { s.isImporting = false; });
  // Selecting the file starts the import for the chosen definition; sending it changes no state.
  store.send(Lab::StockFileSelected{std::filesystem::path("/home/user/下载/TAROK75_0117.exe")});
  store.receive<Lab::StockLoaded>(
      [](const Lab::StockLoaded& loaded) { return loaded.definitionID == "tarok75-0117"; },
      [](State& s) { s.stock = Loadable<FirmwarePackage>::loaded(localStockPackage()); });
  store.finish();
  // The stored package came from the file and not from the download.
  EXPECT_TRUE(std::holds_alternative<FirmwarePackage::Source::LocalFile>(
      store.state().stock.value()->source.value));
}

// A result for tarok75-0110 while tarok75-0117 is chosen is ignored. An error for the chosen one
// fails the stock with its message.
TEST_F(CustomFirmwareLoading, StockResultsOfAnotherDefinitionAreDropped) {
  State initial = loadedState();
  initial.stock = Loadable<FirmwarePackage>::loading();
  TestStore<Lab> store(initial, lab());
  store.send(Lab::StockLoaded{"tarok75-0110", stockPackage(9)});
  store.send(Lab::StockLoaded{"tarok75-0117", Error(CustomFirmwareError::stockNotInCatalog("N"))},
             [](State& s) {
               s.stock = Loadable<FirmwarePackage>::failed(
                   "Orvane 官方目录中没有 N，可以改为选择本地升级包");
             });
  // A file panel failure shows as the stock's failure.
  store.send(Lab::StockFileSelected{Error(OrvaneError::storage("无权限"))}, [](State& s) {
    s.stock = Loadable<FirmwarePackage>::failed("读写本地文件失败：无权限");
  });
}

// With no definition for the model, or during a write, fetch, import and file selection change
// nothing and start nothing.
TEST_F(CustomFirmwareLoading, StockRequestsNeedADefinitionAndNoWrite) {
  State noDefinition = loadedState();
  noDefinition.definitionID = "other-0100";
  State writing = loadedState();
  writing.phase = Phase::preparing();
  for (const State& state : {noDefinition, writing}) {
    TestStore<Lab> store(state, lab());
    store.send(Lab::FetchStockTapped{});
    store.send(Lab::ImportStockTapped{});
    store.send(Lab::StockFileSelected{std::filesystem::path("/tmp/x.exe")});
  }
}

}  // namespace
}  // namespace orvane::testing::customfirmware
