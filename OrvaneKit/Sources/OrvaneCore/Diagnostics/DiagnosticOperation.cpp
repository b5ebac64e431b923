/*
 * Converts operations to and from text and JSON, lists every operation, and sorts operations for
 * the recording policy. The name table and the array of all cases follow the enum's declaration
 * order. The two predicates are disjoint: no operation is both high-frequency and important.
 */
#include "OrvaneCore/Diagnostics/DiagnosticOperation.hpp"

#include "OrvaneCore/Diagnostics/DiagnosticEnumText.hpp"
#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

// In the enum's declaration order. export_ is written as "export"; every other entry matches its
// case name exactly.
constexpr std::array<std::string_view, kDiagnosticOperationCount> kOperationTexts = {
    "launch",
    "discovery",
    "permission",
    "modeChange",
    "export",
    "channelQueue",
    "channelResume",
    "channelOpen",
    "channelHeld",
    "hidSchedule",
    "hidExecution",
    "hidSend",
    "mailbox",
    "snapshot",
    "battery",
    "firmwareStatus",
    "configurationRead",
    "configurationWrite",
    "profileActivate",
    "vendorExchange",
    "configurationBegin",
    "configurationEnd",
    "configurationReadBack",
    "firmwareFlash",
    "firmwareParse",
    "firmwareMD5",
    "firmwareExtract",
    "firmwareCRC",
    "otaReports",
    "otaStart",
    "otaTransfer",
    "otaResult",
    "otaACK",
    "otaProgress",
    "reconnectionVerify",
    "reconnectionWait",
    "catalogFetch",
    "catalogDecode",
    "firmwareDownload",
    "cacheRead",
    "cacheWrite",
    "presetIO",
    "customFirmwareBuild",
    "customFirmwareIO",
    "keyCapture",
    "keyDecode",
    "keyDispatch",
    "keyPipeline",
    "keyStream",
    "resultApplied",
    "resultIgnored",
    "refresh",
};

}  // namespace

const std::array<DiagnosticOperation, kDiagnosticOperationCount>& allDiagnosticOperations() {
  // Built once on the first call. The function-local static is initialised thread-safely, and
  // later calls return the same array.
  static const auto all = [] {
    std::array<DiagnosticOperation, kDiagnosticOperationCount> result{};
    for (std::size_t index = 0; index < result.size(); ++index) {
      // Casting each index works because the enum declares no explicit values, so its cases run
      // from 0 to 51.
      result[index] = static_cast<DiagnosticOperation>(index);
    }
    return result;
  }();
  return all;
}

std::string_view toString(DiagnosticOperation operation) {
  return detail::enumText(kOperationTexts, operation);
}

std::optional<DiagnosticOperation> parseDiagnosticOperation(std::string_view text) {
  return detail::enumFromText<DiagnosticOperation>(kOperationTexts, text);
}

// Twelve operations are high-frequency. The default branch makes every other operation false,
// including any newly added case.
bool isHighFrequency(DiagnosticOperation operation) {
  switch (operation) {
    case DiagnosticOperation::channelResume:
    case DiagnosticOperation::hidSchedule:
    case DiagnosticOperation::hidExecution:
    case DiagnosticOperation::hidSend:
    case DiagnosticOperation::mailbox:
    case DiagnosticOperation::vendorExchange:
    case DiagnosticOperation::otaACK:
    case DiagnosticOperation::otaProgress:
    case DiagnosticOperation::keyDecode:
    case DiagnosticOperation::keyDispatch:
    case DiagnosticOperation::keyPipeline:
    case DiagnosticOperation::keyStream:
      return true;
    default:
      return false;
  }
}

// Ten operations count as important. As above, any case not listed gives false, new ones included.
bool isImportant(DiagnosticOperation operation) {
  switch (operation) {
    case DiagnosticOperation::launch:
    case DiagnosticOperation::discovery:
    case DiagnosticOperation::permission:
    case DiagnosticOperation::modeChange:
    case DiagnosticOperation::export_:
    case DiagnosticOperation::configurationWrite:
    case DiagnosticOperation::profileActivate:
    case DiagnosticOperation::otaTransfer:
    case DiagnosticOperation::otaResult:
    case DiagnosticOperation::reconnectionVerify:
      return true;
    default:
      return false;
  }
}

// Written as the case-name string, e.g. "hidSend".
void to_json(Json& json, DiagnosticOperation value) { json = toString(value); }

void from_json(const Json& json, DiagnosticOperation& value) {
  value = detail::enumFromJson<DiagnosticOperation>(kOperationTexts, json, "diagnostic operation");
}

}  // namespace orvane
