#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "OrvaneCore/Support/JsonFwd.hpp"

namespace orvane {

// What a span or event is about. The text form of each case is its name.
enum class DiagnosticOperation {
  launch,
  discovery,
  permission,
  modeChange,
  export_,  // "export"; the name is a C++ keyword
  channelQueue,
  channelResume,
  channelOpen,
  channelHeld,
  hidSchedule,
  hidExecution,
  hidSend,
  mailbox,
  snapshot,
  battery,
  firmwareStatus,
  configurationRead,
  configurationWrite,
  profileActivate,
  vendorExchange,
  configurationBegin,
  configurationEnd,
  configurationReadBack,
  firmwareFlash,
  firmwareParse,
  firmwareMD5,
  firmwareExtract,
  firmwareCRC,
  otaReports,
  otaStart,
  otaTransfer,
  otaResult,
  otaACK,
  otaProgress,
  reconnectionVerify,
  reconnectionWait,
  catalogFetch,
  catalogDecode,
  firmwareDownload,
  cacheRead,
  cacheWrite,
  presetIO,
  customFirmwareBuild,
  customFirmwareIO,
  keyCapture,
  keyDecode,
  keyDispatch,
  keyPipeline,
  keyStream,
  resultApplied,
  resultIgnored,
  refresh,
};

inline constexpr std::size_t kDiagnosticOperationCount = 52;

// Every operation in declaration order.
const std::array<DiagnosticOperation, kDiagnosticOperationCount>& allDiagnosticOperations();

std::string_view toString(DiagnosticOperation operation);
std::optional<DiagnosticOperation> parseDiagnosticOperation(std::string_view text);

// The operations that occur per report or per key; the recording policy keeps
// them only in the detailed and profile modes, and then by sampling.
bool isHighFrequency(DiagnosticOperation operation);

// The operations whose events are important even without a failure.
bool isImportant(DiagnosticOperation operation);

void to_json(Json& json, DiagnosticOperation value);
void from_json(const Json& json, DiagnosticOperation& value);

}  // namespace orvane
