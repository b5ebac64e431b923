/*
 * Checks that the sightings set keeps every keyboard ID it is given, compared by the full ID
 * including location, and never forgets one, also when several threads record and query at once.
 */
#include "OrvaneCore/Protocol/KeyboardSightings.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvane::keyboard_sightings_tests {

namespace {

KeyboardSummary summary(std::uint16_t productID, std::uint32_t locationID) {
  KeyboardSummary keyboard;
  keyboard.id = KeyboardID{0x046A, productID, locationID};
  keyboard.product = "Keyboard";
  return keyboard;
}

}  // namespace

TEST(KeyboardSightings, RemembersEveryKeyboardOnceForTheProcess) {
  KeyboardSightings sightings;
  const auto first = summary(0x01E2, 0x01100000);
  const auto sameModelOtherPort = summary(0x01E2, 0x01200000);
  const auto other = summary(0x00B4, 0x01100000);

  EXPECT_FALSE(sightings.contains(first.id));
  sightings.record(std::vector<KeyboardSummary>{});
  EXPECT_FALSE(sightings.contains(first.id));

  // Duplicates within a list and an empty list are harmless; the same product at another location
  // counts as a different ID.
  sightings.record(std::vector<KeyboardSummary>{first, first});
  EXPECT_TRUE(sightings.contains(first.id));
  EXPECT_FALSE(sightings.contains(sameModelOtherPort.id));

  // A later list without the keyboard (unplugged) does not forget it.
  sightings.record(std::vector<KeyboardSummary>{sameModelOtherPort, other});
  for (const auto& keyboard : {first, sameModelOtherPort, other}) {
    EXPECT_TRUE(sightings.contains(keyboard.id)) << keyboard.id.description();
  }
  // A product and a location seen separately do not make a sighting; only the exact combination
  // counts.
  EXPECT_FALSE(sightings.contains(KeyboardID{0x046A, 0x00B4, 0x01200000}));
}

TEST(KeyboardSightings, RecordsFromManyThreads) {
  KeyboardSightings sightings;
  std::vector<std::jthread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&sightings, t] {
      for (std::uint32_t i = 0; i < 200; ++i) {
        // t * 1000 + i gives each thread 200 location IDs that no other thread uses.
        sightings.record(std::vector<KeyboardSummary>{summary(0x01E2, t * 1000 + i)});
        (void)sightings.contains(KeyboardID{0x046A, 0x01E2, i});
      }
    });
  }
  // Clearing the jthreads joins them, so every record has finished before the checks run.
  threads.clear();
  for (std::uint32_t t = 0; t < 4; ++t) {
    for (std::uint32_t i = 0; i < 200; ++i) {
      ASSERT_TRUE(sightings.contains(KeyboardID{0x046A, 0x01E2, t * 1000 + i}));
    }
  }
}

}  // namespace orvane::keyboard_sightings_tests
