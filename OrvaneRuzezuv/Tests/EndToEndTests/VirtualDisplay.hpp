#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "OrvaneTestSupport/ChildProcess.hpp"

namespace orvane::testing {

// An X server of the test's own (Xvfb) with one screen of `screen` (width x
// height x depth, 1600 × 1000 unless said), on the first free display
// number, which it reports on its standard output (-displayfd); ended with
// SIGTERM on destruction, so that it removes its lock file and socket.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& program,
                          const std::string& screen = "1600x1000x24")
      : server_(std::make_unique<ChildProcess>(
            std::vector<std::string>{program.string(), "-displayfd", "1", "-nolisten", "tcp",
                                     "-screen", "0", screen},
            ChildProcess::Options{.environment = std::nullopt, .errorFile = "/dev/null"})) {
    const auto number = server_->readLine(std::chrono::seconds(20));
    if (!number || number->empty()) throw std::runtime_error("Xvfb reported no display");
    name_ = ":" + *number;
  }
  ~VirtualDisplay() { server_->stop(SIGTERM); }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

}  // namespace orvane::testing
