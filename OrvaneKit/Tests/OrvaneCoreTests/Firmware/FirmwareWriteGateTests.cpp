#include "OrvaneCore/Firmware/FirmwareWriteGate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvane::firmware_write_gate_tests {

TEST(FirmwareWriteGate, AdmitsWritesUntilRefusedAndKeepsThoseAdmittedUntilTheyEnd) {
  FirmwareWriteGate gate;
  EXPECT_FALSE(gate.hasAdmittedWrites());
  std::optional<FirmwareWritePermit> first = gate.admit();
  ASSERT_TRUE(first.has_value());
  std::optional<FirmwareWritePermit> copy = *first;  // an effect copied with its permit
  EXPECT_TRUE(gate.hasAdmittedWrites());

  gate.refuse();
  EXPECT_TRUE(gate.isRefusing());
  EXPECT_FALSE(gate.admit().has_value());
  EXPECT_TRUE(gate.hasAdmittedWrites()) << "the write admitted before goes on";
  first.reset();
  EXPECT_TRUE(gate.hasAdmittedWrites()) << "a copy still holds the place";
  copy.reset();
  EXPECT_FALSE(gate.hasAdmittedWrites());
  gate.refuse();
  EXPECT_FALSE(gate.admit().has_value()) << "refused for good";
}

TEST(FirmwareWriteGate, TellsItsListenerOfEveryAdmissionAndEveryEnd) {
  FirmwareWriteGate gate;
  std::vector<bool> seen;  // whether a write was admitted, as the listener reads it
  gate.setChangeListener([&] { seen.push_back(gate.hasAdmittedWrites()); });
  std::optional<FirmwareWritePermit> permit = gate.admit();
  permit.reset();
  gate.refuse();
  EXPECT_FALSE(gate.admit().has_value());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  gate.setChangeListener(nullptr);
  std::optional<FirmwareWritePermit> unheard = FirmwareWriteGate().admit();
  unheard.reset();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(FirmwareWriteGate, APermitMayOutliveItsGate) {
  auto gate = std::make_unique<FirmwareWriteGate>();
  std::optional<FirmwareWritePermit> permit = gate->admit();
  ASSERT_TRUE(permit.has_value());
  gate.reset();
  permit.reset();
}

// Writes admitted on many threads while the quit refuses: none is admitted
// once the refusal has returned, each admitted one counts until it ends, and
// the ends, on their own threads, reach the listener.
TEST(FirmwareWriteGate, AdmissionsOnManyThreadsMeetOneRefusal) {
  FirmwareWriteGate gate;
  std::atomic<int> ends{0};
  std::atomic<int> admitted{0};
  std::atomic<bool> refused{false};
  std::atomic<int> admittedAfterRefusal{0};
  std::vector<std::vector<FirmwareWritePermit>> held(4);
  {
    std::vector<std::jthread> writers;
    for (auto& permits : held) {
      writers.emplace_back([&] {
        for (;;) {
          const bool refusedBefore = refused.load();
          std::optional<FirmwareWritePermit> permit = gate.admit();
          if (!permit) return;
          if (refusedBefore) ++admittedAfterRefusal;
          ++admitted;
          // Every other write ends at once, on this thread.
          if (admitted % 2 == 0) permits.push_back(std::move(*permit));
        }
      });
    }
    while (admitted < 200) std::this_thread::yield();
    gate.setChangeListener([&] { ++ends; });
    gate.refuse();
    refused = true;
  }
  EXPECT_EQ(admittedAfterRefusal, 0);
  EXPECT_TRUE(gate.hasAdmittedWrites());
  const int before = ends;
  std::size_t stillHeld = 0;
  for (const auto& permits : held) stillHeld += permits.size();
  held.clear();
  EXPECT_FALSE(gate.hasAdmittedWrites());
  EXPECT_EQ(ends - before, static_cast<int>(stillHeld));
}

}  // namespace orvane::firmware_write_gate_tests
