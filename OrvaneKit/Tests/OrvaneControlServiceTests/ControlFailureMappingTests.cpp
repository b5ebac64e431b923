/*
 * Checks controlFailure, which turns a caught exception into a ControlFailure with a code, a
 * message and optional candidates. Each case stores its error as an exception_ptr, so errors of
 * unrelated types share one table. failureOf and userMessageOf rethrow it and catch it as
 * std::exception. Every mapped message must equal userFacingMessage for the same error, and
 * candidates appear only in the ambiguous-keyboard case.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaneControlService/ControlFailureMapping.hpp"
#include "OrvaneControlService/ControlRecords.hpp"
#include "OrvaneCore/Automation/AutomationError.hpp"
#include "OrvaneCore/Domain/OrvaneError.hpp"
#include "OrvanePresentation/UserFacingError.hpp"

namespace orvane {
namespace {

struct MappingCase {
  std::exception_ptr error;
  std::string code;
};

// make_exception_ptr keeps the error's dynamic type, so the later catch by std::exception
// reference still lets controlFailure tell the cases apart.
template <class E>
MappingCase mapped(E error, std::string code) {
  return {std::make_exception_ptr(std::move(error)), std::move(code)};
}

// An error not derived from std::exception escapes this catch and fails the test.
ControlFailure failureOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return controlFailure(caught);
  }
}

std::string userMessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    return userFacingMessage(caught);
  }
}

// Several cases share one code: out-of-range values, profiles and colours all give
// invalidArgument, and the low-level OrvaneError cases give deviceError. deviceBusy for a firmware
// update gives the same code as the automation error. An error outside both types gives
// internalError.
TEST(ControlFailureMapping, EveryErrorCaseHasItsCode) {
  const auto& model = KeyboardModel::tarok75();
  const KeyboardID keyboard{0x046A, 0x01E2, 0x03100000};
  const std::vector<MappingCase> cases = {
      mapped(AutomationError::fieldUnsupported(ProfileField::color, model), "unsupportedSetting"),
      mapped(AutomationError::unknownEffect("Disco", model), "unknownEffect"),
      mapped(AutomationError::valueOutOfRange(ProfileField::speed, 9), "invalidArgument"),
      mapped(AutomationError::profileOutOfRange(-1, model), "invalidArgument"),
      mapped(AutomationError::noBattery(model), "noBattery"),
      mapped(AutomationError::invalidColor("purple"), "invalidArgument"),
      mapped(AutomationError::presetNotFound(UUID{}), "presetNotFound"),
      mapped(AutomationError::presetIncompatible("Alien"), "presetIncompatible"),
      mapped(AutomationError::entryDisabled(AutomationEntry::mcp), "automationDisabled"),
      mapped(AutomationError::noKeyboard(), "noKeyboard"),
      mapped(AutomationError::nothingToChange(), "nothingToChange"),
      mapped(AutomationError::firmwareUpdateInProgress(), "firmwareUpdateInProgress"),
      mapped(OrvaneError::deviceNotFound(keyboard), "keyboardNotFound"),
      mapped(OrvaneError::interfaceNotFound(0xFF1C), "interfaceNotFound"),
      mapped(OrvaneError::timeout("read"), "timeout"),
      mapped(OrvaneError::unsupportedSetting("x"), "unsupportedSetting"),
      mapped(OrvaneError::writeNotApplied("x"), "writeNotApplied"),
      mapped(OrvaneError::deviceBusy(DeviceBusyReason::updatingFirmware),
             "firmwareUpdateInProgress"),
      mapped(OrvaneError::deviceBusy(DeviceBusyReason::inUse), "deviceBusy"),
      mapped(OrvaneError{OrvaneError::AccessDenied{}}, "accessDenied"),
      mapped(OrvaneError{OrvaneError::Disconnected{}}, "disconnected"),
      mapped(OrvaneError{OrvaneError::UnsupportedModel{}}, "unsupportedModel"),
      mapped(OrvaneError::openFailed(13), "deviceError"),
      mapped(OrvaneError::ioFailed("x"), "deviceError"),
      mapped(OrvaneError::malformedReply("x"), "deviceError"),
      mapped(OrvaneError::deviceRejected(1, 2), "deviceError"),
      mapped(OrvaneError::firmwareFormat("x"), "deviceError"),
      mapped(OrvaneError::checksumMismatch("x"), "deviceError"),
      mapped(OrvaneError::incompatibleFirmware({}), "deviceError"),
      mapped(OrvaneError::otaFailed(3), "deviceError"),
      mapped(OrvaneError::network("x"), "deviceError"),
      mapped(OrvaneError::presetFormat("x"), "deviceError"),
      mapped(OrvaneError::storage("x"), "deviceError"),
      mapped(std::runtime_error("disk on fire"), "internalError"),
  };
  for (const auto& c : cases) {
    const auto failure = failureOf(c.error);
    EXPECT_EQ(failure.code, c.code) << failure.message;
    EXPECT_EQ(failure.message, userMessageOf(c.error));
    EXPECT_FALSE(failure.candidates) << failure.code;
  }
  // For an unknown error type the message is the exception's what() text.
  EXPECT_EQ(failureOf(std::make_exception_ptr(std::runtime_error("disk on fire"))).message,
            "disk on fire");
}

// A ControlFailure thrown again comes back equal, candidates included, rather than being remapped.
TEST(ControlFailureMapping, AControlFailureIsTakenUnchanged) {
  const ControlFailure original("ambiguousPreset", "有 2 个", std::vector<ControlKeyboard>{});
  EXPECT_EQ(controlFailure(original), original);
}

// The first candidate has location 0x03200000 and the second 0x03100000, so the expected list
// shows candidates keep the error's order and are not sorted by location.
TEST(ControlFailureMapping, AmbiguousKeyboardCarriesItsCandidatesInOrder) {
  KeyboardSummary first;
  first.id = {0x046A, 0x01E2, 0x03200000};
  first.transport = "USB";
  KeyboardSummary second = first;
  second.id.locationID = 0x03100000;
  const auto failure = controlFailure(AutomationError::ambiguousKeyboard({first, second}));
  EXPECT_EQ(failure.code, "ambiguousKeyboard");
  ASSERT_TRUE(failure.candidates);
  EXPECT_EQ(*failure.candidates, (std::vector<ControlKeyboard>{ControlRecords::keyboard(first),
                                                               ControlRecords::keyboard(second)}));
}

}  // namespace
}  // namespace orvane
