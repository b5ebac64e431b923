#pragma once

#include <optional>
#include <string>

#include "Commands/ToolCommand.hpp"
#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// orvane doctor: which way the commands would go right now and what that
// depends on. Every failure becomes part of the report, which is printed
// also then; the command then exits 1.
class DoctorCommand final : public ToolCommand {
 public:
  struct Report {
    std::string route = "direct";  // "viaApp" or "direct"
    std::optional<std::string> socket;
    std::optional<ControlVersion> appVersion;
    ControlVersion cliVersion;
    std::optional<std::string> inputMonitoring;  // "granted" or "denied"
    std::string dataDirectory;
    std::optional<std::string> simulation;
    std::optional<std::string> problem;

    friend bool operator==(const Report&, const Report&) = default;
  };

  CLI::App& add(CLI::App& parent) override;
  void validate() const override;
  void run(const CommandEnvironment& environment) override;

  // Resolves the route as every command does and, through the application,
  // asks for its version.
  Report diagnose(const CommandEnvironment& environment) const;
  static std::string text(const Report& report);

  OutputOptions output;
  ConnectionOptions connection;
};

void to_json(Json& json, const DoctorCommand::Report& report);

}  // namespace orvane
