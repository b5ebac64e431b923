/*
 * Checks that OrvaneError values compare equal only when both case and payload match, that an
 * error renders a fixed case name and text, that as<> gives the payload only for the matching
 * case, and that FirmwareIncompatibility values hash apart by case and arguments.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvaneCore/Domain/OrvaneError.hpp"

using namespace orvane;

TEST(OrvaneError, EqualityByCaseAndPayload) {
  EXPECT_NE(OrvaneError::malformedReply("a"), OrvaneError::malformedReply("b"));
  EXPECT_EQ(OrvaneError::malformedReply(std::string("a") + "b"), OrvaneError::malformedReply("ab"));
  EXPECT_NE(OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware),
            OrvaneError::deviceBusy(DeviceBusyReason::inUse));
  auto a = FirmwareIncompatibility::missingOTAInterface(0xFFEF);
  auto b = FirmwareIncompatibility::reportTooShort(20, 24);
  // The order of the incompatibility list counts: the same two entries swapped give unequal
  // errors.
  EXPECT_NE(OrvaneError::incompatibleFirmware({a, b}), OrvaneError::incompatibleFirmware({b, a}));
  EXPECT_EQ(OrvaneError::incompatibleFirmware({a, b}), OrvaneError::incompatibleFirmware({a, b}));
  std::vector<OrvaneError> bare{OrvaneError::accessDenied(), OrvaneError::disconnected(),
                                OrvaneError::unsupportedModel()};
  // Compares every pair of the three payload-free cases, nine checks in all, so each one equals
  // only itself.
  for (std::size_t i = 0; i < bare.size(); ++i)
    for (std::size_t j = 0; j < bare.size(); ++j) EXPECT_EQ(bare[i] == bare[j], i == j);
  // Same payload, different case.
  EXPECT_NE(OrvaneError::timeout("x"), OrvaneError::ioFailed("x"));
}

TEST(OrvaneError, DescriptionAndCaseName) {
  auto error = OrvaneError::deviceRejected(0x11, 0x02);
  EXPECT_EQ(error.caseName(), "deviceRejected");
  EXPECT_STREQ(error.what(), "deviceRejected(command: 0x11, status: 0x02)");
  // Vendor and product print as four uppercase hex digits, and the third number prints as eight
  // after an @.
  EXPECT_STREQ(OrvaneError::deviceNotFound({0x046A, 0x01E2, 1}).what(),
               "deviceNotFound(046A:01E2@00000001)");
  ASSERT_TRUE(error.as<OrvaneError::DeviceRejected>());
  EXPECT_EQ(error.as<OrvaneError::DeviceRejected>()->status, 0x02);
  EXPECT_FALSE(error.as<OrvaneError::Timeout>());
}

TEST(FirmwareIncompatibility, HashesApartByCase) {
  std::unordered_set<FirmwareIncompatibility> set{
      FirmwareIncompatibility::targetMismatch(1, 2, 3, 4),
      FirmwareIncompatibility::targetMismatch(1, 2, 4, 3),
      FirmwareIncompatibility::missingOTAInterface(0xFFEF),
      FirmwareIncompatibility::reportTooShort(20, 24),
      FirmwareIncompatibility::reportTooShort(20, 24)};
  // Five inserts hold one exact duplicate; the two targetMismatch values differ only in argument
  // order and must stay apart, which leaves four.
  EXPECT_EQ(set.size(), 4u);
}
