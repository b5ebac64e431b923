#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Composition/CompositionRoot.hpp"
#include "OrvaneAdapters/Diagnostics/ProcessLogRing.hpp"
#include "OrvaneTestSupport/TemporaryDirectory.hpp"

namespace orvane::testing::composition {

// A user of their own for one test: HOME, the XDG directories and TMPDIR
// point into a temporary directory (short enough for a socket path), so that
// a composition root built over it touches nothing of the machine's.
class IsolatedUser {
 public:
  IsolatedUser();

  const std::filesystem::path& path() const { return directory_.path(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const {
    return directory_ / name;
  }

  // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and TMPDIR only.
  EnvironmentVariables plain() const;
  // plain() in simulation with every folder of the simulation given:
  // ORVANE_DATA_DIR (so that it serves a socket), the custom-firmware,
  // diagnostics, diagnostic-save and tool-link directories and both AI
  // clients' files.
  EnvironmentVariables simulation(const std::string& scenario = "1") const;

  // The application's executable lives in "app" (nothing is there); the
  // system log is the returned ring, so nothing reaches the journal.
  CompositionRoot::Options options() const;

  const std::shared_ptr<ProcessLogRing> systemLog = std::make_shared<ProcessLogRing>();

 private:
  TemporaryDirectory directory_{TemporaryDirectory::kSocketBase};
};

// The messages of the category in the ring, in order.
std::vector<std::string> messages(const ProcessLogRing& log, std::string_view category);

}  // namespace orvane::testing::composition
