/*
 * Follows the bundled simulated custom-firmware definition from source to use.
 * SimulatedFirmwareDefinitions yields one bundled document, and that document decodes and
 * validates with no issues into the same definition that parse gives. DefinitionCatalog loads it
 * without rejecting it and offers it for the tarok75 model. Finally, a package built from the
 * stock updater must pass the definition's stock check.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/CustomFirmware/DefinitionCatalog.hpp"
#include "OrvaneCore/CustomFirmware/DefinitionFile.hpp"
#include "OrvaneCore/Domain/KeyboardModel.hpp"
#include "OrvaneCore/Firmware/FirmwareUpdateService.hpp"
#include "OrvaneSimulation/SimulatedCustomFirmware.hpp"
#include "OrvaneSimulation/SimulatedFirmwareDefinitions.hpp"

namespace orvane {
namespace {

TEST(SimulatedFirmwareDefinitions, OneBundledDocument) {
  SimulatedFirmwareDefinitions source;
  const auto documents = source.documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].origin, FirmwareDefinitionDocument::Origin::bundled);
  EXPECT_EQ(documents[0].name, "SIMULATED_0117.orvanefw");
  EXPECT_EQ(documents[0].data, SimulatedCustomFirmware::definitionData());
  // Built afresh, but always the same.
  EXPECT_EQ(source.documents(), documents);
}

TEST(SimulatedFirmwareDefinitions, ValidatesWithoutIssues) {
  const auto document = SimulatedFirmwareDefinitions().documents().at(0);
  std::vector<DefinitionIssue> issues;
  // validate collects any problems into issues and returns an optional definition. The test needs
  // an empty issue list and a value.
  const auto definition = DefinitionFile::decode(document.data).validate(issues);
  EXPECT_TRUE(issues.empty());
  ASSERT_TRUE(definition);
  // The two decoding paths, decode-then-validate and parse, must produce equal definitions.
  EXPECT_EQ(*definition, FirmwareDefinition::parse(document.data, document.name));

  EXPECT_EQ(definition->id, "simulated-tarok75-0117");
  EXPECT_EQ(
      definition->firmware,
      (FirmwareFingerprint{0x046A, 0x01E2, 0x0117, "QV_TAROK75_WIRELESS_0117", 6000, 0x675ED3B0}));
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
  // Each mac option offers stock plus the four items of the key-action palette.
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
    // Every option lists its stock value first.
    EXPECT_TRUE(option.values.at(0).isStock) << expected.id;
  }
}

TEST(SimulatedFirmwareDefinitions, LoadsIntoACatalogAndProvesTheStockUpdater) {
  const auto catalog = DefinitionCatalog::load(SimulatedFirmwareDefinitions().documents());
  EXPECT_TRUE(catalog.rejected.empty());
  ASSERT_EQ(catalog.definitions.size(), 1u);
  EXPECT_EQ(catalog.origins, std::vector<FirmwareDefinitionDocument::Origin>{
                                 FirmwareDefinitionDocument::Origin::bundled});
  EXPECT_EQ(catalog.definitionsFor(KeyboardModel::tarok75()).size(), 1u);

  // Wraps the stock updater as a package read from a local file with no catalog release.
  // verifyStock must accept it, because the definition's fingerprint of vendor, product, version,
  // size and CRC describes this same firmware.
  const auto package = FirmwareUpdateService::makePackage(
      SimulatedCustomFirmware::stockUpdater(), FirmwarePackage::Source::localFile("stock.exe"),
      std::nullopt, Diagnostics::disabled());
  EXPECT_NO_THROW(catalog.definitions[0].verifyStock(package));
}

}  // namespace
}  // namespace orvane
