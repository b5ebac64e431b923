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
}

TEST(FirmwareWriteGate, AListenerReplacedOrClearedIsNotCalledAgain) {
  FirmwareWriteGate gate;
  int first = 0;
  int second = 0;
  gate.setChangeListener([&] { ++first; });
  gate.admit().reset();
  gate.setChangeListener([&] { ++second; });
  gate.admit().reset();
  gate.setChangeListener(nullptr);
  gate.admit().reset();
  EXPECT_EQ(first, 2) << "an admission and an end before it was replaced";
  EXPECT_EQ(second, 2) << "an admission and an end before it was cleared";
}

// The gate's owner may go while a write it admitted runs on: the permit keeps
// what the write's end is given back to, the end is still told, and nothing
// of the gate is left once that write has ended.
TEST(FirmwareWriteGate, APermitMayOutliveItsGate) {
  auto gate = std::make_unique<FirmwareWriteGate>();
  std::weak_ptr<int> heard;
  {
    auto count = std::make_shared<int>(0);
    heard = count;
    gate->setChangeListener([count] { ++*count; });
  }
  std::optional<FirmwareWritePermit> permit = gate->admit();
  ASSERT_TRUE(permit.has_value());
  gate.reset();

  std::shared_ptr<int> count = heard.lock();
  ASSERT_NE(count, nullptr) << "the gate's listener went with the gate";
  EXPECT_EQ(*count, 1);
  permit.reset();
  EXPECT_EQ(*count, 2) << "the write's end was not told";
  count.reset();
  EXPECT_TRUE(heard.expired()) << "the gate's state outlived its last write";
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
