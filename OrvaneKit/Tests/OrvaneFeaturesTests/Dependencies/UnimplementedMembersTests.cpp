/*
 * Tests that every member of Dependencies::testValue() reports an Unimplemented issue on each
 * call, then either throws UnimplementedError naming the member or returns a fixed fallback.
 * everyMember builds one row per member, grouped by client; the single test runs each row under
 * its own IssueRecorder. Further tests show reporting is not deduplicated, that replacing one
 * member leaves the rest unimplemented, and that a client built memberwise maps its lambdas to
 * operations in declaration order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Dependencies/StreamProbes.hpp"
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"
#include "Support/IssueRecorder.hpp"

namespace orvane {
namespace {

using testing::IssueRecorder;
using testing::probe;

// One member of a test value: the issue its call must report, and either the
// member named by the UnimplementedError it must throw or a check of the
// fallback it must give instead.
struct UnimplementedCase {
  // The exact text the recorder must capture, once for the one call.
  std::string issue;
  // Holds a name when the call must throw UnimplementedError with that member(); empty when the
  // call must return.
  std::optional<std::string> throwsNaming;
  // Makes the one call. For throwing rows it is written to return false, so reaching its return
  // counts as a failure.
  std::function<bool()> callGivesFallback;
};

// An unimplemented stream must end at once with no values. probe rethrows a finishing error, so a
// stream that ends with an error escapes as an exception instead of passing.
template <class T>
bool endsAtOnce(AsyncStream<T> stream) {
  auto seen = probe(stream);
  return seen.values.empty() && !seen.open;
}

// A package whose local source path is never read; it only gives the firmware members an argument.
FirmwarePackage samplePackage() {
  return FirmwarePackage{UUID{}, FirmwarePackage::Source::localFile("/nowhere/updater.exe"), "",
                         UpdaterImage{}};
}

// Arguments are built once and captured by copy ([=]), so each lambda stays valid after this
// function returns.
std::vector<UnimplementedCase> everyMember() {
  const auto deps = Dependencies::testValue();
  const KeyboardSummary keyboard = KeyboardClient::previewKeyboard();
  const KeyboardID id = keyboard.id;
  const FirmwarePackage package = samplePackage();
  const FirmwareRelease release("TAROK75_0117", 1, "0117", "0.1.1.7",
                                "https://example.invalid/u.exe", "00", false);
  const FirmwareDefinition definition;
  const CustomFirmwareInstall install{"definition", package, std::nullopt};
  const std::filesystem::path file = "/nowhere/file";
  // throws(member) names the member the error must carry; returns, an empty optional, marks rows
  // that must not throw.
  const auto throws = [](std::string member) { return std::optional<std::string>(member); };
  const std::optional<std::string> returns;

  // Fallbacks checked below: no keyboards, undetermined access, a refused access request, streams
  // that end at once, a diagnostics status in standard mode with storage available, no saved
  // diagnostics file, a disabled login item, no automation snapshot, the epoch for now, and
  // default values for uuid and the clock.
  return {
      // ConfigurationClient
      {"Unimplemented: 'ConfigurationClient.configuration'", throws("configuration"),
       [=] { return deps.configurationClient.configuration(keyboard), false; }},
      {"Unimplemented: 'ConfigurationClient.applyIntent'", throws("applyIntent"),
       [=] {
         // The comma operator discards the call's result and yields false, so a throwing row only
         // passes through the catch.
         return deps.configurationClient.applyIntent(ConfigurationIntent{}, keyboard), false;
       }},
      // PresetClient
      {"Unimplemented: 'PresetClient.presets'", throws("presets"),
       [=] { return deps.presetClient.presets(), false; }},
      {"Unimplemented: 'PresetClient.save'", throws("save"),
       [=] { return deps.presetClient.save("name", ProfileSettings{}, keyboard), false; }},
      {"Unimplemented: 'PresetClient.delete'", throws("delete"),
       [=] { return deps.presetClient.deletePreset(UUID{}), false; }},
      {"Unimplemented: 'PresetClient.importFile'", throws("importFile"),
       [=] { return deps.presetClient.importFile(file), false; }},
      // ConfigurationChangeClient
      {"Unimplemented: 'ConfigurationChangeClient.changes'", returns,
       [=] { return endsAtOnce(deps.configurationChangeClient.changes()); }},
      // KeyboardClient
      {"Unimplemented: 'KeyboardClient.keyboards'", returns,
       [=] { return deps.keyboardClient.keyboards().empty(); }},
      {"Unimplemented: 'KeyboardClient.updates'", returns,
       [=] { return endsAtOnce(deps.keyboardClient.updates()); }},
      {"Unimplemented: 'KeyboardClient.vendorSnapshot'", throws("vendorSnapshot"),
       [=] { return deps.keyboardClient.vendorSnapshot(keyboard), false; }},
      {"Unimplemented: 'KeyboardClient.battery'", throws("battery"),
       [=] { return deps.keyboardClient.battery(keyboard), false; }},
      {"Unimplemented: 'KeyboardClient.firmwareStatus'", throws("firmwareStatus"),
       [=] { return deps.keyboardClient.firmwareStatus(keyboard), false; }},
      // KeyTestClient
      {"Unimplemented: 'KeyTestClient.accessStatus'", returns,
       [=] { return deps.keyTestClient.accessStatus() == InputMonitoringStatus::undetermined; }},
      {"Unimplemented: 'KeyTestClient.requestAccess'", returns,
       [=] { return !deps.keyTestClient.requestAccess(); }},
      {"Unimplemented: 'KeyTestClient.openAccessSettings'", returns,
       [=] { return deps.keyTestClient.openAccessSettings(), true; }},
      // Ends normally: an error would be rethrown by the probe.
      {"Unimplemented: 'KeyTestClient.keyEvents'", returns,
       [=] { return endsAtOnce(deps.keyTestClient.keyEvents(id)); }},
      {"Unimplemented: 'KeyTestClient.suppressAppKeyEvents'", returns,
       [=] { return deps.keyTestClient.suppressAppKeyEvents(), true; }},
      // FirmwareClient
      {"Unimplemented: 'FirmwareClient.latestRelease'", throws("latestRelease"),
       [=] { return deps.firmwareClient.latestRelease(KeyboardModel::tarok75()), false; }},
      {"Unimplemented: 'FirmwareClient.download'", throws("download"),
       [=] { return deps.firmwareClient.download(release), false; }},
      {"Unimplemented: 'FirmwareClient.loadLocal'", throws("loadLocal"),
       [=] { return deps.firmwareClient.loadLocal(file), false; }},
      {"Unimplemented: 'FirmwareClient.deviceFirmware'", throws("deviceFirmware"),
       [=] { return deps.firmwareClient.deviceFirmware(id, package), false; }},
      {"Unimplemented: 'FirmwareClient.flash'", throws("flash"),
       [=] {
         // The progress callback is an empty lambda; the member must throw before using it.
         return deps.firmwareClient.flash(keyboard, package, [](const FlashProgress&) {}), false;
       }},
      {"Unimplemented: 'FirmwareClient.verifyAfterFlash'", throws("verifyAfterFlash"),
       [=] { return deps.firmwareClient.verifyAfterFlash(id, package), false; }},
      // CustomFirmwareClient
      {"Unimplemented: 'CustomFirmwareClient.loadDefinitions'", throws("loadDefinitions"),
       [=] { return deps.customFirmwareClient.loadDefinitions(), false; }},
      {"Unimplemented: 'CustomFirmwareClient.stockPackage'", throws("stockPackage"),
       [=] { return deps.customFirmwareClient.stockPackage(definition), false; }},
      {"Unimplemented: 'CustomFirmwareClient.importStock'", throws("importStock"),
       [=] { return deps.customFirmwareClient.importStock(definition, file), false; }},
      {"Unimplemented: 'CustomFirmwareClient.variants'", throws("variants"),
       [=] { return deps.customFirmwareClient.variants(), false; }},
      {"Unimplemented: 'CustomFirmwareClient.flashRecords'", throws("flashRecords"),
       [=] { return deps.customFirmwareClient.flashRecords(), false; }},
      {"Unimplemented: 'CustomFirmwareClient.createVariant'", throws("createVariant"),
       [=] {
         // createVariant and saveVariant are given default-built arguments; only the throw is
         // checked.
         return deps.customFirmwareClient.createVariant("v", definition, std::nullopt), false;
       }},
      {"Unimplemented: 'CustomFirmwareClient.saveVariant'", throws("saveVariant"),
       [=] {
         return deps.customFirmwareClient.saveVariant(FirmwareVariant{}, definition, std::nullopt),
                false;
       }},
      {"Unimplemented: 'CustomFirmwareClient.deleteVariant'", throws("deleteVariant"),
       [=] { return deps.customFirmwareClient.deleteVariant(UUID{}), false; }},
      {"Unimplemented: 'CustomFirmwareClient.prepareInstall'", throws("prepareInstall"),
       [=] {
         // prepareInstall takes no variant here (std::nullopt) with the empty definition and
         // sample package.
         return deps.customFirmwareClient.prepareInstall(std::nullopt, definition, package), false;
       }},
      {"Unimplemented: 'CustomFirmwareClient.deviceFirmware'", throws("deviceFirmware"),
       [=] { return deps.customFirmwareClient.deviceFirmware(keyboard), false; }},
      {"Unimplemented: 'CustomFirmwareClient.flash'", throws("flash"),
       [=] {
         // The install built above (definition id, sample package, no variant) feeds both flash
         // and verify.
         return deps.customFirmwareClient.flash(install, keyboard, [](const FlashProgress&) {}),
                false;
       }},
      {"Unimplemented: 'CustomFirmwareClient.verify'", throws("verify"),
       [=] { return deps.customFirmwareClient.verify(install, id), false; }},
      // DiagnosticsClient
      {"Unimplemented: 'DiagnosticsClient.status'", returns,
       [=] {
         // The expected fallback differs from a default DiagnosticStatus only in mode and storage
         // availability.
         DiagnosticStatus expected;
         expected.mode = DiagnosticMode::standard;
         expected.storageAvailable = true;
         return deps.diagnosticsClient.status() == expected;
       }},
      {"Unimplemented: 'DiagnosticsClient.setMode'", returns,
       [=] { return deps.diagnosticsClient.setMode(DiagnosticMode::off), true; }},
      {"Unimplemented: 'DiagnosticsClient.export'", throws("export"),
       [=] { return deps.diagnosticsClient.exportBundle(DiagnosticRange::recent), false; }},
      {"Unimplemented: 'DiagnosticsClient.save'", returns,
       [=] { return !deps.diagnosticsClient.save(DiagnosticExport{}).has_value(); }},
      {"Unimplemented: 'DiagnosticsClient.discard'", returns,
       [=] { return deps.diagnosticsClient.discard(DiagnosticExport{}), true; }},
      // AppUpdateClient
      {"Unimplemented: 'AppUpdateClient.snapshot'", returns,
       [=] {
         // The fallback snapshot, positionally: four false flags, no last check, version "—" and
         // two empty optionals.
         return deps.appUpdateClient.snapshot() ==
                AppUpdateSnapshot{false,        false, false,        false,
                                  std::nullopt, "—",   std::nullopt, std::nullopt};
       }},
      {"Unimplemented: 'AppUpdateClient.setAutomaticallyChecks'", returns,
       [=] { return deps.appUpdateClient.setAutomaticallyChecks(true), true; }},
      {"Unimplemented: 'AppUpdateClient.setAutomaticallyDownloads'", returns,
       [=] { return deps.appUpdateClient.setAutomaticallyDownloads(true), true; }},
      {"Unimplemented: 'AppUpdateClient.checkForUpdates'", returns,
       [=] { return deps.appUpdateClient.checkForUpdates(), true; }},
      // LoginItemClient
      {"Unimplemented: 'LoginItemClient.isEnabled'", returns,
       [=] { return !deps.loginItemClient.isEnabled(); }},
      {"Unimplemented: 'LoginItemClient.setEnabled'", throws("setEnabled"),
       [=] { return deps.loginItemClient.setEnabled(true), false; }},
      // AutomationEntriesClient
      {"Unimplemented: 'AutomationEntriesClient.snapshot'", returns,
       [=] { return !deps.automationEntriesClient.snapshot().has_value(); }},
      {"Unimplemented: 'AutomationEntriesClient.activityUpdates'", returns,
       [=] { return endsAtOnce(deps.automationEntriesClient.activityUpdates()); }},
      {"Unimplemented: 'AutomationEntriesClient.setEnabled'", returns,
       [=] { return deps.automationEntriesClient.setEnabled(AutomationEntry::mcp, false), true; }},
      {"Unimplemented: 'AutomationEntriesClient.installCommandLineTool'",
       throws("installCommandLineTool"),
       [=] { return deps.automationEntriesClient.installCommandLineTool(), false; }},
      {"Unimplemented: 'AutomationEntriesClient.uninstallCommandLineTool'",
       throws("uninstallCommandLineTool"),
       [=] { return deps.automationEntriesClient.uninstallCommandLineTool(), false; }},
      {"Unimplemented: 'AutomationEntriesClient.registerMCP'", throws("registerMCP"),
       [=] { return deps.automationEntriesClient.registerMCP(MCPClient::claudeCode), false; }},
      // The container's own entries
      {"Unimplemented: 'Dependencies.now'", returns,
       [=] { return deps.now() == std::chrono::sys_seconds{}; }},
      {"Unimplemented: 'Dependencies.uuid'", returns, [=] { return deps.uuid() == UUID{}; }},
      {"Unimplemented: 'Clock.now'", returns,
       [=] { return deps.clock->now() == Clock::Instant{}; }},
      {"Unimplemented: 'Clock.sleep'", throws("sleep"),
       [=] { return deps.clock->sleep(std::chrono::seconds(1), {}), false; }},
  };
}

// A fresh IssueRecorder for each row must hold exactly that row's issue, so a member that reports
// twice, under another name, or not at all fails. Throwing rows also check the member the error
// names; fallback rows need the callable to return true.
TEST(UnimplementedMembers, EveryCallReportsOnceThenFailsOrGivesItsFallback) {
  for (const auto& member : everyMember()) {
    SCOPED_TRACE(member.issue);
    IssueRecorder issues;
    if (member.throwsNaming) {
      try {
        member.callGivesFallback();
        ADD_FAILURE() << "returned instead of throwing";
      } catch (const UnimplementedError& error) {
        EXPECT_EQ(error.member(), *member.throwsNaming);
      }
    } else {
      EXPECT_TRUE(member.callGivesFallback());
    }
    EXPECT_EQ(issues.take(), std::vector<std::string>{member.issue});
  }
}

// Reporting is not deduplicated: two identical calls record two identical issues.
TEST(UnimplementedMembers, EveryCallReportsAgain) {
  const auto client = KeyboardClient::testValue();
  IssueRecorder issues;
  client.keyboards();
  client.keyboards();
  EXPECT_EQ(issues.take(), (std::vector<std::string>{"Unimplemented: 'KeyboardClient.keyboards'",
                                                     "Unimplemented: 'KeyboardClient.keyboards'"}));
}

// Members are assignable function objects. After battery is swapped for the preview battery it
// reports nothing, while vendorSnapshot still throws and reports its issue.
TEST(UnimplementedMembers, ATestReplacesOneMemberAndKeepsTheOthersUnimplemented) {
  auto client = KeyboardClient::testValue();
  client.battery = [](const KeyboardSummary&) { return KeyboardClient::previewBattery(); };
  IssueRecorder issues;
  EXPECT_EQ(client.battery(KeyboardClient::previewKeyboard()).percent, 95);
  EXPECT_TRUE(issues.take().empty());
  EXPECT_THROW(client.vendorSnapshot(KeyboardClient::previewKeyboard()), UnimplementedError);
  EXPECT_EQ(issues.take(),
            std::vector<std::string>{"Unimplemented: 'KeyboardClient.vendorSnapshot'"});
}

// Aggregate initialization assigns the first lambda to configuration and the second to
// applyIntent; the recorded call order proves that mapping.
TEST(UnimplementedMembers, AClientBuiltMemberwiseTakesTheOperationsInOrder) {
  std::vector<std::string> called;
  const ConfigurationClient client{
      [&](const KeyboardSummary&) {
        called.push_back("configuration");
        return ConfigurationClient::previewConfiguration();
      },
      [&](const ConfigurationIntent&, const KeyboardSummary&) {
        called.push_back("applyIntent");
        return ConfigurationClient::previewConfiguration();
      },
  };
  const auto keyboard = KeyboardClient::previewKeyboard();
  client.configuration(keyboard);
  client.applyIntent(ConfigurationIntent{}, keyboard);
  EXPECT_EQ(called, (std::vector<std::string>{"configuration", "applyIntent"}));
}

}  // namespace
}  // namespace orvane
