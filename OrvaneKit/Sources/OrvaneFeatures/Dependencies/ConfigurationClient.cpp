/*
 * Provides a fixed sample of a keyboard configuration and a preview client built on it.
 * previewConfiguration decodes three sample profile blocks once and keeps the result in a
 * function-local static. The preview client ignores the keyboard it is given. applyIntent applies
 * each intent to that unchanged sample, so successive writes never build on one another.
 */
#include "OrvaneFeatures/Dependencies/ConfigurationClient.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// A 64-byte sample block: the head in bytes 0-8, 0xFF in byte 25, a sleep of
// 300 s and a deep sleep of 30 min in bytes 34-37, then the overrides.
ProfileConfig sampleBlock(int profile, const std::array<std::uint8_t, 9>& head,
                          std::initializer_list<std::pair<std::size_t, std::uint8_t>> overrides) {
  // Bytes are set in this order: head, fixed bytes, then overrides. Because overrides come last,
  // they can replace any head or fixed byte.
  ProfileConfig block;
  block.profile = profile;
  for (std::size_t index = 0; index < head.size(); ++index) block.raw[index] = head[index];
  block.raw[25] = 0xFF;
  block.raw[34] = 0x2C;
  block.raw[35] = 0x01;
  block.raw[36] = 0x1E;
  block.raw[37] = 0x00;
  for (const auto& [index, byte] : overrides) block.raw[index] = byte;
  return block;
}

}  // namespace

const KeyboardConfiguration& ConfigurationClient::previewConfiguration() {
  // Only profile 0 has an override, at byte 20. The other two blocks differ from it only in their
  // heads.
  static const KeyboardConfiguration configuration = KeyboardConfiguration::decode(
      1, {
             sampleBlock(0, {0x01, 0x12, 0x04, 0x02, 0x00, 0x00, 0x33, 0xFF, 0x33}, {{20, 0x01}}),
             sampleBlock(1, {0x01, 0x00, 0x04, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, {}),
             sampleBlock(2, {0x00, 0x03, 0x04, 0x02, 0x00, 0xFF, 0x00, 0x00, 0xFF}, {}),
         });
  return configuration;
}

ConfigurationClient ConfigurationClient::previewValue() {
  return {
      .configuration = [](const KeyboardSummary&) { return previewConfiguration(); },
      .applyIntent = [](const ConfigurationIntent& intent,
                        const KeyboardSummary&) { return intent.applied(previewConfiguration()); },
  };
}

}  // namespace orvane
