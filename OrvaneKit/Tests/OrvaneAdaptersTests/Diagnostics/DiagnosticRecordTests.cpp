/*
 * Tests the single-line JSON form of a DiagnosticRecord: encodeLine writes it through the encoder
 * from makeDiagnosticEncoder, and DiagnosticRecord::decodeLine reads it back or refuses it. It
 * pins the camelCase to snake_case key mapping and back, the exact byte layout of a sample line,
 * and the members left out when unset. It also covers the whole-second cut of wall time on the way
 * out, the 1024-byte line limit, and which deviations decoding tolerates and which it refuses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DiagnosticTestSupport.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticEncoder.hpp"
#include "OrvaneAdapters/Diagnostics/DiagnosticRecord.hpp"
#include "OrvaneCore/Support/Json.hpp"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Fixed run and sequence 42; the 750 ms past the fake wall start is there so the tests can show
// that only whole seconds reach the line.
DiagnosticRecord sampleRecord(DiagnosticEvent event = routineEvent()) {
  return DiagnosticRecord(kRun, 42, FakeWall::start() + std::chrono::milliseconds(750),
                          std::move(event));
}

// A new encoder for each call, so no encoder state carries over from one encoding to the next.
std::string encode(const DiagnosticRecord& record) {
  DiagnosticEncoder encoder = makeDiagnosticEncoder();
  return record.encodeLine(encoder);
}

// Keys come out sorted and in snake_case with no spaces, metrics is written as {} when nothing is
// set, and UUIDs are written in upper case. The wall time has no fraction even though the record
// carries 750 ms.
const char* const kSampleLine =
    R"({"event":{"context":{"origin":"app","span_id":"66666666-7777-8888-9999-AAAAAAAAAAAA",)"
    R"("trace_id":"11111111-2222-3333-4444-555555555555"},"elapsed_ns":1234,"metrics":{},)"
    R"("operation":"hidSend","outcome":"success","phase":"finished"},)"
    R"("run_id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","schema_version":1,"sequence":42,)"
    R"("wall_time_utc":"2026-03-01T08:15:42Z"})";

}  // namespace

TEST(DiagnosticNames, ConvertToSnakeCaseAndBack) {
  struct Case {
    const char* name;
    const char* snake;
    const char* back;  // what the snake form reads back as
  };
  // The third column shows the pairs that do not survive a round trip as traced here: exportID
  // returns as exportId and URL as uRl, because only the letter after an underscore is capitalised
  // on the way back.
  std::vector<Case> cases{
      {"wallTimeUtc", "wall_time_utc", "wallTimeUtc"},
      {"reportId", "report_id", "reportId"},
      {"exportID", "export_id", "exportId"},
      {"runIDs", "run_i_ds", "runIDs"},
      {"sha256", "sha256", "sha256"},
      {"URL", "u_rl", "uRl"},
      {"deviceSessionId", "device_session_id", "deviceSessionId"},
      {"bucketUpperBoundsNs", "bucket_upper_bounds_ns", "bucketUpperBoundsNs"},
      {"a", "a", "a"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snakeCaseName(c.name), c.snake) << c.name;
    EXPECT_EQ(camelCaseName(c.snake), c.back) << c.snake;
  }
}

TEST(DiagnosticNames, ReadBackKeepsOuterUnderscoresAndPlainNames) {
  struct Case {
    const char* snake;
    const char* camel;
  };
  // The cases show that underscores at either end and all-underscore names are kept, that a__b
  // collapses to aB, and that a name with no underscore passes through unchanged. An upper-case
  // name such as SCHEMA_VERSION is lowered to schemaVersion.
  std::vector<Case> cases{
      {"_private_name_", "_privateName_"},
      {"__x", "__x"},
      {"elapsedNs", "elapsedNs"},
      {"a__b", "aB"},
      {"___", "___"},
      {"SCHEMA_VERSION", "schemaVersion"},
  };
  for (const auto& c : cases) EXPECT_EQ(camelCaseName(c.snake), c.camel) << c.snake;
}

TEST(DiagnosticRecord, IdentifierIsRunAndSequence) {
  // The identifier is the run UUID in upper case, a colon, and the decimal sequence.
  EXPECT_EQ(sampleRecord().recordID(), "6F9619FF-8B86-D011-B42D-00C04FC964FF:42");
}

TEST(DiagnosticRecord, WritesTheRecordLine) { EXPECT_EQ(encode(sampleRecord()), kSampleLine); }

TEST(DiagnosticRecord, WritesOptionalMembersOnlyWhenSet) {
  // Only count and reportID are set, so the encoded metrics object holds exactly those two keys,
  // in snake_case and sorted.
  auto event = routineEvent(DiagnosticOperation::configurationWrite,
                            DiagnosticMetrics{.count = 3, .reportID = 6});
  // A null outcome is left out of the line entirely rather than written as null.
  event.outcome = std::nullopt;
  event.failure = DiagnosticFailure::timeout;
  event.context.parentSpanID = fixedUUID("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
  event.context.deviceSessionID = fixedUUID("00000000-0000-0000-0000-000000000001");
  // The UUIDs are given in lower case above but are written in upper case.
  auto line = encode(sampleRecord(event));
  auto json = parseJson(line);
  EXPECT_EQ(json["event"]["metrics"].dump(), R"({"count":3,"report_id":6})");
  EXPECT_EQ(json["event"]["failure"], "timeout");
  EXPECT_FALSE(json["event"].contains("outcome"));
  EXPECT_EQ(json["event"]["context"]["parent_span_id"], "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
  EXPECT_EQ(json["event"]["context"]["device_session_id"], "00000000-0000-0000-0000-000000000001");
  EXPECT_EQ(line.find(' '), std::string::npos);
}

TEST(DiagnosticRecord, RoundTripsCutToTheWholeSecond) {
  // The metrics take extreme values: durationNs is 2^64 − 1, the largest uint64, usagePage is
  // 65535 and command is 255, and profile and statusCode are negative. All of them must survive
  // encode and decode unchanged.
  auto record =
      sampleRecord(routineEvent(DiagnosticOperation::mailbox,
                                DiagnosticMetrics{.sampleDivisor = 64,
                                                  .durationNs = 18'446'744'073'709'551'615ull,
                                                  .command = 255,
                                                  .usagePage = 65535,
                                                  .profile = -3,
                                                  .statusCode = -1,
                                                  .buckets = std::vector<std::uint64_t>{1, 2, 3}}));
  auto decoded = DiagnosticRecord::decodeLine(encode(record));
  ASSERT_TRUE(decoded);
  // The record still differs after decoding because its wall time lost the 750 ms; everything
  // else, and the encoded line, comes back the same.
  EXPECT_NE(*decoded, record);  // the fraction of a second stays in memory only
  EXPECT_EQ(decoded->wallTimeUTC, FakeWall::start());
  EXPECT_EQ(decoded->event, record.event);
  EXPECT_EQ(encode(*decoded), encode(record));
}

TEST(DiagnosticRecord, LineLengthLimitIsExactly1024Bytes) {
  // Padding the line through its buckets to an exact length.
  auto lineOfLength = [](std::size_t target) {
    // An empty bucket list encodes as [], the starting point for padding.
    DiagnosticMetrics metrics{.buckets = std::vector<std::uint64_t>{}};
    auto record = sampleRecord(routineEvent(DiagnosticOperation::hidSend, metrics));
    std::string line = encode(record);
    // The first zero adds one byte to [] and each later ",0" adds two. The loop stops once another
    // push could pass the target, leaving the line at target − 1 or target.
    while (line.size() + 2 <= target) {
      metrics.buckets->push_back(0);
      record = sampleRecord(routineEvent(DiagnosticOperation::hidSend, metrics));
      line = encode(record);
    }
    // Widen the last counter to reach the exact length.
    std::uint64_t value = 0;
    // value goes 9, 99, …: 9 replaces 0 at the same width, then each step adds one byte. For
    // example, a 1023-byte line becomes 1023 with 9, then 1024 with 99.
    while (line.size() < target) {
      value = value * 10 + 9;
      metrics.buckets->back() = value;
      line = encode(sampleRecord(routineEvent(DiagnosticOperation::hidSend, metrics)));
    }
    return line;
  };
  auto exact = lineOfLength(1024);
  ASSERT_EQ(exact.size(), 1024u);
  EXPECT_TRUE(DiagnosticRecord::decodeLine(exact));
  auto longer = lineOfLength(1025);
  ASSERT_EQ(longer.size(), 1025u);
  // Lines of 1024 bytes are decoded and lines of 1025 are refused, so the limit counts the line
  // itself at 1024 bytes inclusive.
  EXPECT_FALSE(DiagnosticRecord::decodeLine(longer));
}

TEST(DiagnosticRecord, DecodesLenientlyWhereTheFormatAllows) {
  struct Case {
    const char* name;
    std::string line;
  };
  std::string line = kSampleLine;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string copy = line;
    // Replaces only the first match of `from`, which in kSampleLine is unique for each pattern
    // used.
    copy.replace(copy.find(from), from.size(), to);
    return copy;
  };
  // Unknown members are ignored, null stands for an absent optional, camelCase keys are read as
  // their snake forms, lower-case UUIDs parse, and whitespace between tokens is allowed.
  std::vector<Case> cases{
      {"extra member", replaced("\"sequence\":42", "\"sequence\":42,\"unknown_thing\":[1]")},
      {"null outcome", replaced("\"outcome\":\"success\"", "\"outcome\":null")},
      {"coding names", replaced("\"run_id\"", "\"runId\"")},
      {"lower-case UUID",
       replaced("6F9619FF-8B86-D011-B42D-00C04FC964FF", "6f9619ff-8b86-d011-b42d-00c04fc964ff")},
      {"whitespace", replaced("{\"event\"", "{ \"event\"")},
  };
  for (const auto& c : cases) {
    auto decoded = DiagnosticRecord::decodeLine(c.line);
    ASSERT_TRUE(decoded) << c.name;
    // The identifier comes back in upper case even where the run UUID was written in lower case.
    EXPECT_EQ(decoded->recordID(), "6F9619FF-8B86-D011-B42D-00C04FC964FF:42") << c.name;
  }
  auto withoutOutcome = DiagnosticRecord::decodeLine(cases[1].line);
  // cases[1] is the "null outcome" line, whose outcome must decode as empty.
  EXPECT_FALSE(withoutOutcome->event.outcome);
}

TEST(DiagnosticRecord, RefusesLinesThatAreNoRecord) {
  std::string line = kSampleLine;
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string copy = line;
    copy.replace(copy.find(from), from.size(), to);
    return copy;
  };
  // Refusals cover a schema other than 1, an unknown operation name, a missing or null required
  // member, and values of the wrong type or out of range (a sequence below 0, a command above
  // 255). They also cover a bad date or UUID format, a truncated line, a non-object, non-JSON
  // input and any text after the object.
  std::vector<std::pair<const char*, std::string>> cases{
      {"schema 2", replaced("\"schema_version\":1", "\"schema_version\":2")},
      {"unknown operation", replaced("\"hidSend\"", "\"hidSent\"")},
      {"missing run", replaced("\"run_id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",", "")},
      {"negative sequence", replaced("\"sequence\":42", "\"sequence\":-1")},
      {"command above 255", replaced("\"metrics\":{}", "\"metrics\":{\"command\":256}")},
      {"string sequence", replaced("\"sequence\":42", "\"sequence\":\"42\"")},
      {"bad date", replaced("2026-03-01T08:15:42Z", "2026-03-01 08:15:42")},
      {"bad UUID", replaced("6F9619FF-8B86-D011", "6F9619FF-8B86-D0X1")},
      {"missing metrics", replaced("\"metrics\":{},", "")},
      {"null required", replaced("\"phase\":\"finished\"", "\"phase\":null")},
      {"torn", line.substr(0, line.size() - 10)},
      {"array", "[1,2,3]"},
      {"garbage", "\x01\x02not json"},
      {"trailing text", line + "x"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_FALSE(DiagnosticRecord::decodeLine(text)) << name;
  }
}

TEST(DiagnosticEncoder, ConvertsNestedNamesAndKeepsSlashes) {
  DiagnosticEncoder encoder = makeDiagnosticEncoder();
  // Nested keys in objects, including objects inside arrays, are converted too.
  Json value = {{"bucketUpperBoundsNs", {1, 2}},
                {"rows", Json::array({{{"sumNs", 3}, {"minNs", 1}}})},
                {"appPath", "a/b"}};
  // Keys come out sorted at every level, and the slash in "a/b" is written as is, not escaped.
  EXPECT_EQ(
      encoder.encode(value),
      R"({"app_path":"a/b","bucket_upper_bounds_ns":[1,2],"rows":[{"min_ns":1,"sum_ns":3}]})");
}
