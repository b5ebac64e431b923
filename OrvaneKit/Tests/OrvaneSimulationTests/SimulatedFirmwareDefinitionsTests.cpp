#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"
#include "OrvaneSimulation/SimulatedStockCatalog.hpp"

namespace orvane {
namespace {

// One definition per stock image the simulation puts on a keyboard: the one
// every scenario starts with, and the one the official update writes.
struct Stock {
  const char* document;
  const char* id;
  FirmwareFingerprint firmware;
};
const Stock kStocks[] = {
    {"SIMULATED_0117.orvanefw",
     "simulated-tarok75-0117",
     {0x046A, 0x01E2, 0x0117, "QV_TAROK75_WIRELESS_0117", 6000, 0x675ED3B0}},
    {"SIMULATED_0118.orvanefw",
     "simulated-tarok75-0118",
     {0x046A, 0x01E2, 0x0118, "QV_TAROK75_WIRELESS_0118", 6000, 0xBE08262B}},
};

TEST(SimulatedFirmwareDefinitions, ABundledDocumentPerStockImage) {
  SimulatedFirmwareDefinitions source;
  const auto documents = source.documents();
  ASSERT_EQ(documents.size(), std::size(kStocks));
  for (std::size_t i = 0; i < documents.size(); ++i) {
    EXPECT_EQ(documents[i].origin, FirmwareDefinitionDocument::Origin::bundled);
    EXPECT_EQ(documents[i].name, kStocks[i].document);
    EXPECT_EQ(documents[i].data,
              SimulatedCustomFirmware::definitionData(kStocks[i].firmware.versionCode));
  }
  EXPECT_EQ(documents[0].data, SimulatedCustomFirmware::definitionData());
  // Built afresh, but always the same.
  EXPECT_EQ(source.documents(), documents);
}

void expectExampleDefinition(const FirmwareDefinitionDocument& document, const Stock& stock) {
  std::vector<DefinitionIssue> issues;
  const auto definition = DefinitionFile::decode(document.data).validate(issues);
  EXPECT_TRUE(issues.empty());
  ASSERT_TRUE(definition);
  EXPECT_EQ(*definition, FirmwareDefinition::parse(document.data, document.name));

  EXPECT_EQ(definition->id, stock.id);
  EXPECT_EQ(definition->firmware, stock.firmware);
  EXPECT_TRUE(definition->matches(KeyboardModel::tarok75()));
  ASSERT_EQ(definition->groups.size(), 2u);
  ASSERT_EQ(definition->options.size(), 5u);

  // Each option: its group, stability, and the values it offers after stock.
  struct Case {
    const char* id;
    const char* group;
    OptionStability stability;
    std::vector<std::string> values;
  };
  const std::vector<std::string> palette{"stock", "previous-track", "play-pause", "next-track",
                                         "effect-next"};
  const Case cases[] = {
      {"frow.fixed", "frow", OptionStability::verified, {"stock", "on"}},
      {"frow.no-ctrl-fn-lock", "frow", OptionStability::experimental, {"stock", "on"}},
      {"mac.f7", "mac", OptionStability::experimental, palette},
      {"mac.f8", "mac", OptionStability::experimental, palette},
      {"mac.f9", "mac", OptionStability::experimental, palette},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& option = definition->options[i];
    const auto& expected = cases[i];
    EXPECT_EQ(option.id, expected.id);
    EXPECT_EQ(option.groupID, expected.group) << expected.id;
    EXPECT_EQ(option.stability, expected.stability) << expected.id;
    std::vector<std::string> values;
    for (const auto& value : option.values) values.push_back(value.id);
    EXPECT_EQ(values, expected.values) << expected.id;
    EXPECT_TRUE(option.values.at(0).isStock) << expected.id;
  }
}

TEST(SimulatedFirmwareDefinitions, ValidatesWithoutIssues) {
  const auto documents = SimulatedFirmwareDefinitions().documents();
  ASSERT_EQ(documents.size(), std::size(kStocks));
  for (std::size_t d = 0; d < documents.size(); ++d) {
    SCOPED_TRACE(kStocks[d].document);
    ASSERT_NO_FATAL_FAILURE(expectExampleDefinition(documents[d], kStocks[d]));
  }
}

// The lab offers the newest first; each definition's stock package is the
// one its catalog release downloads in simulation, and passes its checks.
TEST(SimulatedFirmwareDefinitions, LoadIntoACatalogAndProveTheirStockUpdaters) {
  const auto catalog = DefinitionCatalog::load(SimulatedFirmwareDefinitions().documents());
  EXPECT_TRUE(catalog.rejected.empty());
  ASSERT_EQ(catalog.definitions.size(), std::size(kStocks));
  std::vector<std::string> offered;
  for (const auto& definition : catalog.definitionsFor(KeyboardModel::tarok75())) {
    offered.push_back(definition.id);
  }
  EXPECT_EQ(offered,
            (std::vector<std::string>{"simulated-tarok75-0118", "simulated-tarok75-0117"}));

  SimulatedStockCatalog releases(
      SimulatedFirmwareCatalog(KeyboardModel::tarok75(), SimulatedCustomFirmware::updateVersion));
  for (const auto& definition : catalog.definitions) {
    SCOPED_TRACE(definition.id);
    std::optional<FirmwareRelease> release;
    for (const auto& listed : releases.releases({})) {
      if (listed.name() == definition.firmware.catalogName) release = listed;
    }
    ASSERT_TRUE(release);
    const auto package = FirmwareUpdateService::makePackage(
        releases.download(*release, {}), FirmwarePackage::Source::localFile("stock.exe"),
        std::nullopt, Diagnostics::disabled());
    EXPECT_NO_THROW(definition.verifyStock(package));
  }
}

}  // namespace
}  // namespace orvane
