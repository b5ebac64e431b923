/*
 * Formats and parses the one-line record log text and maps each diagnostic operation to its
 * system-log category, signpost name and log level. formatDiagnosticLogLine writes the keys in the
 * documented order. parseDiagnosticLogLine first files each space-separated piece into a slot per
 * known key, rejecting anything unknown, repeated or missing. It then checks every value and keeps
 * only lines of the given run up to the cutoff. The category list and the signpost names are each
 * built once, on first use, into function-local statics.
 */
#include "OrvaneAdapters/Diagnostics/DiagnosticLogLine.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "OrvaneCore/Support/IntegerText.hpp"

namespace orvane {

namespace {

// The pieces of `text` between runs of `separator`; empty pieces are dropped.
std::vector<std::string_view> split(std::string_view text, char separator) {
  // Empty pieces are skipped, so "a  b" gives "a" then "b": start 0 finds end 1; start 2 finds end
  // 2 and is skipped; start 3 runs to the end.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // The loop runs while start equals the size, so the piece after the last separator is taken too;
  // start then passes the size and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::string_view diagnosticLogCategory(DiagnosticOperation operation) {
  using enum DiagnosticOperation;
  // No default case, so every enumerator is listed by hand; the return after the switch covers a
  // value outside the enumerators.
  switch (operation) {
    case launch:
    case resultApplied:
    case resultIgnored:
    case refresh:
      return "app";
    case discovery:
    case permission:
      return "discovery";
    case modeChange:
    case export_:
      return "diagnostics";
    case channelQueue:
    case channelResume:
    case channelOpen:
    case channelHeld:
      return "channel";
    case hidSchedule:
    case hidExecution:
    case hidSend:
    case mailbox:
      return "hid";
    case snapshot:
    case battery:
    case configurationRead:
    case configurationWrite:
    case profileActivate:
    case vendorExchange:
    case configurationBegin:
    case configurationEnd:
    case configurationReadBack:
      return "configuration";
    case firmwareStatus:
    case firmwareFlash:
    case firmwareParse:
    case firmwareMD5:
    case firmwareExtract:
    case firmwareCRC:
    case otaReports:
    case otaStart:
    case otaTransfer:
    case otaResult:
    case otaACK:
    case otaProgress:
    case reconnectionVerify:
    case reconnectionWait:
    case customFirmwareBuild:
      return "firmware";
    case catalogFetch:
    case catalogDecode:
    case firmwareDownload:
      return "network";
    case cacheRead:
    case cacheWrite:
    case presetIO:
    case customFirmwareIO:
      return "storage";
    case keyCapture:
    case keyDecode:
    case keyDispatch:
    case keyPipeline:
    case keyStream:
      return "keytest";
  }
  return "app";
}

const std::array<std::string_view, kDiagnosticLogCategoryCount>& diagnosticLogCategories() {
  // Categories are kept in order of their first operation, found by a linear scan for duplicates.
  // The count guard stops writing once the array holds kDiagnosticLogCategoryCount entries; with
  // fewer distinct categories, the trailing slots stay default-constructed.
  static const auto categories = [] {
    std::array<std::string_view, kDiagnosticLogCategoryCount> result{};
    std::size_t count = 0;
    for (auto operation : allDiagnosticOperations()) {
      auto category = diagnosticLogCategory(operation);
      bool known = false;
      for (std::size_t index = 0; index < count; ++index)
        known = known || result[index] == category;
      if (!known && count < result.size()) result[count++] = category;
    }
    return result;
  }();
  return categories;
}

std::string_view diagnosticSignpostName(DiagnosticOperation operation) {
  // By default, each name is the operation's text with its first character upper-cased. The table
  // below then replaces listed operations with fixed names. Slots are indexed by the enumerator's
  // value.
  static const auto names = [] {
    std::array<std::string, kDiagnosticOperationCount> result;
    for (auto each : allDiagnosticOperations()) {
      std::string name(toString(each));
      if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      result[static_cast<std::size_t>(each)] = std::move(name);
    }
    using enum DiagnosticOperation;
    const std::pair<DiagnosticOperation, const char*> exceptions[] = {
        {launch, "LaunchReady"},        {modeChange, "DiagnosticMode"},
        {export_, "DiagnosticExport"},  {hidSchedule, "HIDSchedule"},
        {hidExecution, "HIDExecution"}, {hidSend, "HIDSend"},
        {mailbox, "MailboxSummary"},    {snapshot, "VendorSnapshot"},
        {battery, "BatteryRead"},       {otaReports, "OTAReports"},
        {otaStart, "OTAStart"},         {otaTransfer, "OTATransfer"},
        {otaResult, "OTAResult"},       {otaACK, "OTAACK"},
        {otaProgress, "OTAProgress"},   {keyStream, "KeyStreamSummary"},
    };
    for (const auto& [each, name] : exceptions) result[static_cast<std::size_t>(each)] = name;
    return result;
  }();
  auto index = static_cast<std::size_t>(operation);
  // An operation whose value falls outside the table gets an empty name rather than an
  // out-of-range read.
  return index < names.size() ? std::string_view(names[index]) : std::string_view();
}

SystemLogLevel diagnosticLogLevel(const DiagnosticEvent& event) {
  // A failure always logs as an error, even for an event that is not important.
  if (event.failure) return SystemLogLevel::error;
  return event.isImportant() ? SystemLogLevel::standard : SystemLogLevel::debug;
}

std::string formatDiagnosticLogLine(std::string_view recordID, const DiagnosticEvent& event) {
  std::string line;
  line.reserve(256);
  line += "record=";
  line += recordID;
  line += " op=";
  line += toString(event.operation);
  line += " phase=";
  line += toString(event.phase);
  line += " trace=";
  line += event.context.traceID.description();
  line += " span=";
  line += event.context.spanID.description();
  line += " outcome=";
  // An absent outcome is written as the literal "none", which the parser turns back into no
  // outcome.
  line += event.outcome ? toString(*event.outcome) : std::string_view("none");
  if (event.failure) {
    line += " failure=";
    line += toString(*event.failure);
  }
  line += " duration_ns=";
  // A missing duration is written as 0, so a read-back line cannot tell it from a zero duration.
  line += std::to_string(event.metrics.durationNs.value_or(0));
  return line;
}

std::optional<SafeSystemLog> parseDiagnosticLogLine(std::string_view message,
                                                    std::chrono::system_clock::time_point date,
                                                    const UUID& runID, std::uint64_t cutoff,
                                                    std::size_t maximumBytes) {
  // The length is checked before any splitting, so an overlong message costs no parsing.
  if (message.size() > maximumBytes) return std::nullopt;

  // The seven keys of every line, then the optional failure.
  static constexpr std::array<std::string_view, 8> kKeys = {
      "record", "op", "phase", "trace", "span", "outcome", "duration_ns", "failure"};
  std::array<std::optional<std::string_view>, kKeys.size()> values;
  // Each piece is split at its first "=". A piece without one, a key outside the eight, or a
  // repeated key rejects the whole line.
  for (auto piece : split(message, ' ')) {
    auto equals = piece.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    auto key = piece.substr(0, equals);
    auto found = std::find(kKeys.begin(), kKeys.end(), key);
    if (found == kKeys.end()) return std::nullopt;
    auto& slot = values[static_cast<std::size_t>(found - kKeys.begin())];
    if (slot) return std::nullopt;
    slot = piece.substr(equals + 1);
  }
  // The index runs over the first seven keys only, so "failure" is the one key that may be absent.
  for (std::size_t index = 0; index + 1 < kKeys.size(); ++index) {
    if (!values[index]) return std::nullopt;
  }

  SafeSystemLog result;
  auto operation = parseDiagnosticOperation(*values[1]);
  auto phase = parseDiagnosticPhase(*values[2]);
  auto trace = UUID::parse(*values[3]);
  auto span = UUID::parse(*values[4]);
  auto duration = parseInteger<std::uint64_t>(*values[6]);
  if (!operation || !phase || !trace || !span || !duration) return std::nullopt;

  // The record identifier must split at ":" into exactly two pieces: a UUID equal to runID and a
  // sequence not above cutoff. For example, with cutoff 10, sequence 11 is rejected.
  auto recordPieces = split(*values[0], ':');
  if (recordPieces.size() != 2) return std::nullopt;
  auto run = UUID::parse(recordPieces[0]);
  auto sequence = parseInteger<std::uint64_t>(recordPieces[1]);
  if (!run || *run != runID || !sequence || *sequence > cutoff) return std::nullopt;

  // "none" leaves the outcome unset; any other text must parse as an outcome, or the line is
  // rejected.
  if (*values[5] != "none") {
    result.outcome = parseDiagnosticOutcome(*values[5]);
    if (!result.outcome) return std::nullopt;
  }
  if (values[7]) {
    result.failure = parseDiagnosticFailure(*values[7]);
    if (!result.failure) return std::nullopt;
  }
  // The identifier is stored as the full text read, not rebuilt from the parsed run and sequence.
  result.recordID = std::string(*values[0]);
  result.operation = *operation;
  result.phase = *phase;
  result.traceID = *trace;
  result.spanID = *span;
  result.durationNs = *duration;
  result.wallTimeUTC = date;
  return result;
}

}  // namespace orvane
