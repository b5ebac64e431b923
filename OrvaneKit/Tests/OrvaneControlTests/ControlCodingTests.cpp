/*
 * Pins the control protocol's wire format and the LineBuffer that cuts a byte stream into lines.
 * ControlCoding::encode writes one JSON object per line: keys sorted, no spaces, absent optionals
 * left out, and a trailing newline. decode reads one line without its newline and throws
 * ControlCodingError with the malformed case for anything it rejects. requestID pulls only the id
 * out of a line, even one that decode would reject. LineBuffer gathers appended bytes, returns
 * each finished line, and reports lines over its limit, skipping them up to their newline without
 * keeping their bytes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "OrvaneControl/ControlCoding.hpp"
#include "OrvaneControl/ControlRequest.hpp"
#include "OrvaneControl/ControlResponse.hpp"
#include "OrvaneControl/LineBuffer.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Returns true only when decoding throws the malformed case. A line that decodes counts as not
// malformed, and so does one failing with another case, so the checks below fail on both.
bool isMalformedRequest(const std::string& line) {
  try {
    ControlCoding::decode<ControlRequest>(line);
    return false;
  } catch (const ControlCodingError& error) {
    return error.value() == ControlCodingError::Case::malformed;
  }
}

bool isMalformedResponse(const std::string& line) {
  try {
    ControlCoding::decode<ControlResponse>(line);
    return false;
  } catch (const ControlCodingError& error) {
    return error.value() == ControlCodingError::Case::malformed;
  }
}

// --- writing ---------------------------------------------------------------

TEST(ControlCodingTest, PingRequestIsThirtyBytesAndANewline) {
  // A request built from only an id and a method gets v set to 1 by itself. The thirty JSON bytes
  // plus the newline make the 31 checked below.
  std::string line = ControlCoding::encode(ControlRequest(1, ControlMethod::ping));
  EXPECT_EQ(line, std::string("{\"id\":1,\"method\":\"ping\",\"v\":1}\n"));
  EXPECT_EQ(line.size(), 31u);
}

TEST(ControlCodingTest, RequestKeysAreSortedWithoutSpaces) {
  ControlParams params;
  // The keyboard text is passed through as an opaque string. Params keys are sorted too, so
  // keyboard comes before profile.
  params.keyboard = "046A:01E2@03100000";
  params.profile = 2;
  std::string line =
      ControlCoding::encode(ControlRequest(3, ControlMethod::activateProfile, params, "cli"));
  EXPECT_EQ(line,
            "{\"client\":\"cli\",\"id\":3,\"method\":\"activateProfile\",\"params\":{\"keyboard\":"
            "\"046A:01E2@03100000\",\"profile\":2},\"v\":1}\n");
}

TEST(ControlCodingTest, SlashStaysAndLineBreakIsEscaped) {
  ControlResult result;
  result.message = "a/b\nc";
  std::string line = ControlCoding::encode(ControlResponse::success(4, result));
  // The slash is written as is, while the newline becomes a backslash and n. That leaves the
  // terminator as the only raw newline, which the next line checks.
  EXPECT_EQ(line, "{\"id\":4,\"ok\":true,\"result\":{\"message\":\"a/b\\nc\"},\"v\":1}\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(ControlCodingTest, ChineseTextIsWrittenAsUtf8) {
  auto response = ControlResponse::failure(0, ControlFailure("invalidRequest", "请求格式不正确"));
  EXPECT_EQ(ControlCoding::encode(response),
            "{\"error\":{\"code\":\"invalidRequest\",\"message\":\"请求格式不正确\"},\"id\":0,"
            "\"ok\":false,\"v\":1}\n");
}

TEST(ControlCodingTest, EveryRecordWritesItsKeysInSortedOrder) {
  // The braces fill fields in declaration order, so 4 and 3 land in brightness and speed, and 60
  // and 30 in sleepSeconds and deepSleepMinutes. The expected line then lists them by key name in
  // sorted order.
  ControlProfile profile{1, "常亮", "Static", 4, 3, "#FF0000", false, 60, 30};
  ControlKeyboard keyboard{"046A:01E2@03100000", "键盘", "Model", "USB", "0.1.1.7", true};
  ControlStatus status{
      keyboard, ControlBattery{80, true}, "有线", 1, std::vector<ControlProfile>{profile},
      "summary"};
  ControlResult result;
  result.status = status;
  std::string line = ControlCoding::encode(ControlResponse::success(9, result));
  EXPECT_EQ(line,
            "{\"id\":9,\"ok\":true,\"result\":{\"status\":{\"activeProfile\":1,\"battery\":{"
            "\"charging\":true,\"percent\":80},\"connection\":\"有线\",\"keyboard\":{"
            "\"configurable\":true,\"firmware\":\"0.1.1.7\",\"id\":\"046A:01E2@03100000\","
            "\"model\":\"Model\",\"name\":\"键盘\",\"transport\":\"USB\"},\"profiles\":[{"
            "\"brightness\":4,\"color\":\"#FF0000\",\"deepSleepMinutes\":30,\"effect\":\"常亮\","
            "\"effectEnglishName\":\"Static\",\"profile\":1,\"randomColor\":false,"
            "\"sleepSeconds\":60,\"speed\":3}],\"summary\":\"summary\"}},\"v\":1}\n");
  // decode takes the line without its newline. Getting back an equal response shows that every
  // field, nested records included, survives the round trip.
  EXPECT_EQ(ControlCoding::decode<ControlResponse>(line.substr(0, line.size() - 1)),
            ControlResponse::success(9, result));
}

TEST(ControlCodingTest, AbsentOptionalsAreLeftOut) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  // Absent optionals vanish from the output. A params or result that is present but empty is still
  // written as {}, and an empty profiles list as [].
  ControlResult onlyMessage;
  onlyMessage.message = "完成";
  ControlResult changeOnly;
  // The third field is the empty profiles list, which is still written out because it is a list
  // and not an optional.
  changeOnly.change = ControlChange{"046A:01E2@03100000", 2, {}};
  const Case cases[] = {
      {"request without params and client",
       ControlCoding::encode(ControlRequest(7, ControlMethod::ping)),
       "{\"id\":7,\"method\":\"ping\",\"v\":1}\n"},
      {"empty params are an empty object",
       ControlCoding::encode(ControlRequest(7, ControlMethod::status, ControlParams{})),
       "{\"id\":7,\"method\":\"status\",\"params\":{},\"v\":1}\n"},
      {"empty result", ControlCoding::encode(ControlResponse::success(1, ControlResult{})),
       "{\"id\":1,\"ok\":true,\"result\":{},\"v\":1}\n"},
      {"only message", ControlCoding::encode(ControlResponse::success(1, onlyMessage)),
       "{\"id\":1,\"ok\":true,\"result\":{\"message\":\"完成\"},\"v\":1}\n"},
      {"failure without candidates",
       ControlCoding::encode(ControlResponse::failure(2, ControlFailure("noKeyboard", "x"))),
       "{\"error\":{\"code\":\"noKeyboard\",\"message\":\"x\"},\"id\":2,\"ok\":false,\"v\":1}\n"},
      {"change with empty profiles", ControlCoding::encode(ControlResponse::success(3, changeOnly)),
       "{\"id\":3,\"ok\":true,\"result\":{\"change\":{\"activeProfile\":2,\"keyboard\":"
       "\"046A:01E2@03100000\",\"profiles\":[]}},\"v\":1}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

// --- reading ---------------------------------------------------------------

TEST(ControlCodingTest, RequestReadingRules) {
  // null for params and client reads as absent, and the unknown extra key is ignored, so the
  // result equals a request built from id and method alone.
  auto request = ControlCoding::decode<ControlRequest>(
      "{\"id\":7,\"method\":\"ping\",\"v\":1,\"params\":null,\"client\":null,\"extra\":[1]}");
  EXPECT_EQ(request, ControlRequest(7, ControlMethod::ping));

  auto withEmptyParams = ControlCoding::decode<ControlRequest>(
      "{\"id\":1,\"method\":\"status\",\"params\":{},\"v\":1}");
  // An empty params object stays present; it is not folded into absent params.
  ASSERT_TRUE(withEmptyParams.params.has_value());
  EXPECT_EQ(*withEmptyParams.params, ControlParams{});

  // Unknown keys inside params are ignored as well, while the known speed is still read.
  auto withUnknownParam = ControlCoding::decode<ControlRequest>(
      "{\"id\":1,\"method\":\"update\",\"params\":{\"speed\":5,\"mystery\":true},\"v\":1}");
  ASSERT_TRUE(withUnknownParam.params.has_value());
  EXPECT_EQ(withUnknownParam.params->speed, 5);

  // decode does not reject a version other than 1; it only reports it in v.
  auto version2 = ControlCoding::decode<ControlRequest>("{\"id\":5,\"method\":\"ping\",\"v\":2}");
  EXPECT_EQ(version2.v, 2);
}

// A carriage return at the end is accepted, matching the one LineBuffer keeps on CRLF lines.
// Spaces or tabs around the object are accepted too.
TEST(ControlCodingTest, CarriageReturnAndSurroundingSpaceAreAllowed) {
  EXPECT_EQ(ControlCoding::decode<ControlRequest>("{\"id\":1,\"method\":\"ping\",\"v\":1}\r"),
            ControlRequest(1, ControlMethod::ping));
  EXPECT_EQ(ControlCoding::decode<ControlRequest>(" \t{\"id\":1,\"method\":\"ping\",\"v\":1} "),
            ControlRequest(1, ControlMethod::ping));
}

TEST(ControlCodingTest, MalformedRequests) {
  // Each line must fail as malformed. The set covers an empty line, non-objects, trailing text, a
  // missing v, unknown methods, differently cased methods and padded method names. It also covers
  // ids that are not whole signed 64-bit integers (9223372036854775808 is one past the largest),
  // fields of the wrong type, invalid UTF-8, and bytes after an embedded NUL.
  const std::string lines[] = {
      "",
      "[]",
      "hello",
      "{\"id\":1,\"method\":\"ping\",\"v\":1}x",
      "{\"id\":1,\"method\":\"ping\"}",                            // v missing
      "{\"id\":1,\"method\":\"reboot\",\"v\":1}",                  // no such method
      "{\"id\":1,\"method\":\"Ping\",\"v\":1}",                    // case matters
      "{\"id\":1,\"method\":\" ping\",\"v\":1}",                   // nothing is trimmed
      "{\"id\":\"3\",\"method\":\"ping\",\"v\":1}",                // id is a string
      "{\"id\":1.5,\"method\":\"ping\",\"v\":1}",                  // id has a fraction
      "{\"id\":9223372036854775808,\"method\":\"ping\",\"v\":1}",  // beyond 64 bits
      "{\"id\":1,\"method\":\"ping\",\"v\":1,\"client\":3}",       // client of the wrong type
      "{\"id\":1,\"method\":\"ping\",\"v\":1,\"params\":[]}",
      "{\"id\":1,\"method\":\"update\",\"v\":1,\"params\":{\"profile\":\"2\"}}",
      "{\"id\":1,\"method\":\"ping\",\"v\":1,\"client\":\"\xff\"}",     // not UTF-8
      std::string("{\"id\":1,\"method\":\"ping\",\"v\":1}\0junk", 35),  // bytes after a NUL
  };
  for (const auto& line : lines) EXPECT_TRUE(isMalformedRequest(line)) << line;
}

TEST(ControlCodingTest, ResultRecordReadingRules) {
  // A battery without charging decodes with charging absent. Encoding it again leaves the key out
  // rather than writing null.
  auto battery = ControlCoding::decode<ControlResponse>(
      "{\"id\":1,\"ok\":true,\"result\":{\"battery\":{\"percent\":80}},\"v\":1}");
  ASSERT_TRUE(battery.result && battery.result->battery);
  EXPECT_EQ(*battery.result->battery, (ControlBattery{80, std::nullopt}));
  EXPECT_EQ(ControlCoding::encode(battery),
            "{\"id\":1,\"ok\":true,\"result\":{\"battery\":{\"percent\":80}},\"v\":1}\n");

  // A profile number of 0 is valid, and all other profile fields stay absent, equal to a default
  // ControlProfile with only profile set.
  auto profile = ControlCoding::decode<ControlResponse>(
      "{\"id\":1,\"ok\":true,\"result\":{\"profile\":{\"profile\":0}},\"v\":1}");
  ASSERT_TRUE(profile.result && profile.result->profile);
  ControlProfile zero;
  zero.profile = 0;
  EXPECT_EQ(*profile.result->profile, zero);

  auto change = ControlCoding::decode<ControlResponse>(
      "{\"id\":1,\"ok\":true,\"result\":{\"change\":{\"keyboard\":\"k\",\"activeProfile\":1,"
      "\"profiles\":[{\"profile\":2},{\"profile\":1}]}},\"v\":1}");
  ASSERT_TRUE(change.result && change.result->change);
  ASSERT_EQ(change.result->change->profiles.size(), 2u);
  // Profiles keep the array's order and are not sorted by number.
  EXPECT_EQ(change.result->change->profiles[0].profile, 2);

  auto candidates = ControlCoding::decode<ControlResponse>(
      "{\"id\":1,\"ok\":false,\"error\":{\"code\":\"ambiguousKeyboard\",\"message\":\"m\","
      "\"candidates\":[{\"id\":\"a\",\"name\":\"n\",\"transport\":\"USB\",\"firmware\":\"0.1.1.7\","
      "\"configurable\":false}]},\"v\":1}");
  ASSERT_TRUE(candidates.error && candidates.error->candidates);
  EXPECT_EQ(candidates.error->candidates->at(0).id, "a");
  // A candidate without model decodes with model absent; the other keys shown are enough for a
  // keyboard record.
  EXPECT_FALSE(candidates.error->candidates->at(0).model.has_value());
}

TEST(ControlCodingTest, MalformedResponses) {
  const std::string keyboard =
      "{\"id\":\"a\",\"name\":\"n\",\"transport\":\"USB\",\"firmware\":\"0.1.1.7\","
      "\"configurable\":true}";
  // ok must be a boolean, and responses need v too. A status needs both connection and summary,
  // and configurable must be a boolean. createdAt must be a timestamp text, and one with
  // fractional seconds is refused, as is a number. An error needs a message besides its code.
  const std::string lines[] = {
      "{\"id\":1,\"ok\":\"true\",\"v\":1}",
      "{\"id\":1,\"ok\":true}",
      "{\"id\":1,\"ok\":true,\"v\":1,\"result\":{\"status\":{\"keyboard\":" + keyboard +
          ",\"summary\":\"s\"}}}",  // connection missing
      "{\"id\":1,\"ok\":true,\"v\":1,\"result\":{\"status\":{\"keyboard\":" + keyboard +
          ",\"connection\":\"c\"}}}",  // summary missing
      "{\"id\":1,\"ok\":true,\"v\":1,\"result\":{\"keyboard\":{\"id\":\"a\",\"name\":\"n\","
      "\"transport\":\"USB\",\"firmware\":\"0.1.1.7\",\"configurable\":\"yes\"}}}",
      "{\"id\":1,\"ok\":true,\"v\":1,\"result\":{\"presets\":[{\"id\":\"x\",\"name\":\"n\","
      "\"createdAt\":1767600000}]}}",
      "{\"id\":1,\"ok\":true,\"v\":1,\"result\":{\"presets\":[{\"id\":\"x\",\"name\":\"n\","
      "\"createdAt\":\"2026-01-05T08:30:00.5Z\"}]}}",
      "{\"id\":1,\"ok\":false,\"v\":1,\"error\":{\"code\":\"x\"}}",
  };
  for (const auto& line : lines) EXPECT_TRUE(isMalformedResponse(line)) << line;
}

TEST(ControlCodingTest, PresetDatesTravelInWholeSeconds) {
  // Built from whole seconds, so the 400 ms added below are the only part lost in transit.
  const auto whole = std::chrono::system_clock::time_point(std::chrono::seconds(1767601800));
  ControlResult result;
  result.presets = std::vector<ControlPreset>{{"ID", "name", std::nullopt, whole + 400ms}};
  std::string line = ControlCoding::encode(ControlResponse::success(1, result));
  // The written timestamp has no fraction, so the 400 ms are dropped on encoding.
  EXPECT_NE(line.find("\"createdAt\":\"2026-01-05T08:30:00Z\""), std::string::npos) << line;
  auto back = ControlCoding::decode<ControlResponse>(line);
  EXPECT_EQ(back.result->presets->at(0).createdAt, whole);
  // Because the fraction is lost, the decoded response no longer equals the one that was encoded.
  EXPECT_NE(back, ControlResponse::success(1, result));
}

TEST(ControlCodingTest, RequestIDRules) {
  struct Case {
    std::string line;
    std::optional<std::int64_t> id;
  };
  // requestID reads only id and ignores method and v, even when they are invalid or wrong. It
  // accepts any whole signed id, negative ones included. It yields nothing for a text, fractional
  // or null id, a missing id, a non-object, an unfinished line, or 18446744073709551615, which
  // lies past the signed 64-bit range.
  const Case cases[] = {
      {"{\"id\":9,\"method\":\"reboot\"}", 9},
      {"{\"id\":7}", 7},
      {"{\"id\":-3,\"v\":\"x\"}", -3},
      {"{\"id\":\"9\"}", std::nullopt},
      {"{\"id\":9.5}", std::nullopt},
      {"{\"id\":null}", std::nullopt},
      {"{\"v\":1}", std::nullopt},
      {"[9]", std::nullopt},
      {"hello", std::nullopt},
      {"", std::nullopt},
      {"{\"id\":9", std::nullopt},
      {"{\"id\":18446744073709551615}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ControlCoding::requestID(c.line), c.id) << c.line;
}

TEST(ControlCodingTest, MethodTextsRoundTrip) {
  for (ControlMethod method : kControlMethods) {
    // Every listed method must parse back from its own text.
    EXPECT_EQ(parseControlMethod(toString(method)), method);
  }
  EXPECT_EQ(toString(ControlMethod::applyPreset), "applyPreset");
  // Parsing is case-sensitive, so a lower-cased name is refused.
  EXPECT_FALSE(parseControlMethod("applypreset").has_value());
}

// --- LineBuffer ------------------------------------------------------------

struct Call {
  // Describes one append: the bytes passed in, the lines expected back, and whether that call
  // should report a too-long line.
  std::string bytes;
  std::vector<std::string> lines;
  bool tooLong = false;
};

// Feeds every call to the same buffer in order, so pending bytes carry over between calls.
// Failures are tagged with the case name and call index.
void runCalls(LineBuffer& buffer, const std::vector<Call>& calls, const std::string& name) {
  for (std::size_t index = 0; index < calls.size(); ++index) {
    auto output = buffer.append(calls[index].bytes);
    EXPECT_EQ(output.lines, calls[index].lines) << name << " call " << index;
    EXPECT_EQ(output.lineTooLong, calls[index].tooLong) << name << " call " << index;
  }
}

TEST(LineBufferTest, CutsLines) {
  struct Case {
    std::string name;
    std::vector<Call> calls;
    std::string pendingAfter;
  };
  // Empty lines are dropped, not returned. A carriage return before the newline stays in the line,
  // so "x\r\n\r\n" gives "x\r" and "\r". Bytes after the last newline stay pending.
  const std::vector<Case> cases = {
      {"two in one chunk", {{"{\"a\":1}\n{\"b\":2}\n", {"{\"a\":1}", "{\"b\":2}"}}}, ""},
      {"one over three chunks", {{"{\"a\"", {}}, {":1", {}}, {"}\nrest", {"{\"a\":1}"}}}, "rest"},
      {"empty lines vanish", {{"\n\n\n", {}}}, ""},
      {"carriage return stays", {{"x\r\n\r\n", {"x\r", "\r"}}}, ""},
      {"no newline yet", {{"abc", {}}}, "abc"},
  };
  for (const auto& c : cases) {
    LineBuffer buffer;
    runCalls(buffer, c.calls, c.name);
    EXPECT_EQ(buffer.pending(), c.pendingAfter) << c.name;
  }
}

TEST(LineBufferTest, LimitIsInclusive) {
  LineBuffer buffer;
  // The default limit is 65536 bytes. A line of exactly that length is returned, since the newline
  // is not counted.
  EXPECT_EQ(buffer.limit(), 65536);
  const std::string exact(65536, 'x');
  auto output = buffer.append(exact + "\n");
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].size(), 65536u);
  EXPECT_FALSE(output.lineTooLong);

  // A carriage return counts as a byte of the line.
  output = buffer.append(exact + "\r\n");
  EXPECT_TRUE(output.lines.empty());
  EXPECT_TRUE(output.lineTooLong);

  output = buffer.append(std::string(65537, 'x') + "\n");
  EXPECT_TRUE(output.lines.empty());
  EXPECT_TRUE(output.lineTooLong);
  // A too-long line that ends within the same call leaves nothing pending and the buffer not in
  // discarding mode.
  EXPECT_TRUE(buffer.pending().empty());
  EXPECT_FALSE(buffer.isDiscarding());
}

TEST(LineBufferTest, OverLongLineIsSkippedToItsNewlineWithoutGrowing) {
  LineBuffer buffer;
  // When unfinished bytes pass the limit, they are dropped at once and the buffer starts
  // discarding until the next newline, so memory does not grow with the line.
  auto output = buffer.append(std::string(65537, 'x'));
  EXPECT_TRUE(output.lineTooLong);
  EXPECT_TRUE(buffer.pending().empty());
  EXPECT_TRUE(buffer.isDiscarding());

  // The rest of the long line is dropped, reported only once.
  output = buffer.append(std::string(100000, 'y'));
  EXPECT_FALSE(output.lineTooLong);
  EXPECT_TRUE(buffer.pending().empty());

  // The newline ends it; the message after it in the same call is kept.
  output = buffer.append("yyy\n{\"id\":1}\n{\"id\"");
  EXPECT_EQ(output.lines, std::vector<std::string>{"{\"id\":1}"});
  EXPECT_FALSE(output.lineTooLong);
  EXPECT_EQ(buffer.pending(), "{\"id\"");

  output = buffer.append(":2}\n");
  EXPECT_EQ(output.lines, std::vector<std::string>{"{\"id\":2}"});
}

TEST(LineBufferTest, OtherLinesOfTheCallSurviveAnOverLongOne) {
  // With a limit of 8, the nine-digit line is dropped and flagged, while the lines before and
  // after it come through.
  LineBuffer buffer(8);
  auto output = buffer.append("short\n123456789\nafter\n12345678");
  EXPECT_EQ(output.lines, (std::vector<std::string>{"short", "after"}));
  EXPECT_TRUE(output.lineTooLong);
  EXPECT_EQ(buffer.pending(), "12345678");

  // The unfinished line grows past the limit in a later call.
  output = buffer.append("9");
  // "12345678" pending plus "9" makes nine bytes, over the limit of 8, so the flag is raised in
  // this later call and discarding begins.
  EXPECT_TRUE(output.lineTooLong);
  EXPECT_TRUE(buffer.pending().empty());
  output = buffer.append("\nok\n");
  // The newline ends the discarded line, and the next line comes through with no new flag.
  EXPECT_EQ(output.lines, std::vector<std::string>{"ok"});
  EXPECT_FALSE(output.lineTooLong);
}

}  // namespace
}  // namespace orvane
