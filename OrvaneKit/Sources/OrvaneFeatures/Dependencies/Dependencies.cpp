/*
 * Builds the unimplemented clock shared by default-built dependencies, and the preview dependency
 * set. previewValue starts from the defaults and replaces the time, the identifiers and every
 * client, so diagnostics and user settings keep their inert default values.
 */
#include "OrvaneFeatures/Dependencies/Dependencies.hpp"

namespace orvane {
namespace {

class UnimplementedClock final : public Clock {
 public:
  Instant now() const override {
    reportUnimplemented("Clock", "now");
    // The zero instant lets a caller go on after the report; sleep has nothing to return, so it
    // fails instead.
    return Instant{};
  }
  void sleep(Duration, std::stop_token) const override { failUnimplemented("Clock", "sleep"); }
};

}  // namespace

std::shared_ptr<const Clock> Dependencies::unimplementedClock() {
  // Created once, on the first call; every caller shares this one instance.
  static const auto clock = std::make_shared<const UnimplementedClock>();
  return clock;
}

Dependencies Dependencies::previewValue() {
  Dependencies dependencies;
  dependencies.clock = systemClock();
  dependencies.now = [] {
    // Truncated to whole seconds, so 10:00:05.9 becomes 10:00:05.
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  };
  dependencies.uuid = [] { return UUID::random(); };
  dependencies.appUpdateClient = AppUpdateClient::previewValue();
  dependencies.loginItemClient = LoginItemClient::previewValue();
  dependencies.keyboardClient = KeyboardClient::previewValue();
  dependencies.configurationClient = ConfigurationClient::previewValue();
  dependencies.presetClient = PresetClient::previewValue();
  dependencies.configurationChangeClient = ConfigurationChangeClient::previewValue();
  dependencies.automationEntriesClient = AutomationEntriesClient::previewValue();
  dependencies.keyTestClient = KeyTestClient::previewValue();
  dependencies.firmwareClient = FirmwareClient::previewValue();
  dependencies.customFirmwareClient = CustomFirmwareClient::previewValue();
  dependencies.diagnosticsClient = DiagnosticsClient::previewValue();
  return dependencies;
}

}  // namespace orvane
