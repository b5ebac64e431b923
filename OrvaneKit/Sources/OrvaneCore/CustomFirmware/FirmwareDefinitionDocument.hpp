#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// One definition file as read, before anything is decoded.
struct FirmwareDefinitionDocument {
  enum class Origin {
    bundled,  // shipped with the application
    user,     // placed by the user in their definitions folder
  };

  Origin origin = Origin::user;
  // The file's name, extension included.
  std::string name;
  // The whole file; empty when it could not be read.
  std::vector<std::uint8_t> data;

  friend bool operator==(const FirmwareDefinitionDocument&,
                         const FirmwareDefinitionDocument&) = default;
};

std::string_view toString(FirmwareDefinitionDocument::Origin origin) noexcept;

}  // namespace orvane
