#pragma once

#include <cstdint>
#include <filesystem>

#include "OrvaneCore/Support/UUID.hpp"

namespace orvane {

// One built export bundle, handed from the runtime to the screen and back for
// saving or discarding.
struct DiagnosticExport {
  UUID id;
  std::filesystem::path url;  // where the bundle lies until saved or discarded
  std::int64_t bytes = 0;     // size of the bundle file
  std::int64_t events = 0;    // events the bundle holds
  bool partial = false;       // the exporter marked the bundle incomplete
  std::uint64_t dropped = 0;  // events dropped by the runtime before the export

  friend bool operator==(const DiagnosticExport&, const DiagnosticExport&) = default;
};

}  // namespace orvane
