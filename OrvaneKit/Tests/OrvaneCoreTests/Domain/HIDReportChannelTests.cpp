/*
 * Checks that HIDReportChannel::send rejects an empty report with OrvaneError before reaching the
 * transport, while a non-empty report gets through. CountingChannel stubs every overridden member
 * and counts sendReport calls.
 */
#include <gtest/gtest.h>

#include "OrvaneCore/Domain/HIDReportChannel.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"

using namespace orvane;

namespace {

class CountingChannel final : public HIDReportChannel {
 public:
  int sent = 0;
  int outputReportLength() const override { return 64; }
  std::set<std::uint8_t> inputReportIDs() const override { return {4}; }
  std::optional<std::vector<std::uint8_t>> receive(std::chrono::nanoseconds,
                                                   std::stop_token) override {
    return std::nullopt;
  }
  void discardPending() override {}
  void close() override {}

 protected:
  // send is public and sendReport protected, so the test observes the transport only through this
  // counter.
  void sendReport(std::span<const std::uint8_t>) override { ++sent; }
};

}  // namespace

TEST(HIDReportChannel, RefusesAnEmptyReportBeforeTheTransport) {
  CountingChannel channel;
  EXPECT_THROW(channel.send({}), OrvaneError);
  EXPECT_EQ(channel.sent, 0);
  std::vector<std::uint8_t> report{4, 0, 0};
  channel.send(report);
  EXPECT_EQ(channel.sent, 1);
}
