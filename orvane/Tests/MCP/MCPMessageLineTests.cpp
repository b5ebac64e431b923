/*
 * Checks how MCPMessageLine::parse turns one input line into message objects, and how its id
 * lookup keeps the id exactly as the client wrote it. A batch yields only its object elements, and
 * a lone value that is not an object yields none. Malformed text, or text after a complete value,
 * yields no line at all. Each id is checked twice: as the echoed text, and as a key prefixed "s:"
 * for strings or "n:" for numbers. mcpResponseLine is then checked to write compact lines with
 * sorted keys.
 */
#include "MCP/MCPMessageLine.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The batch [{"a":1},2,{"b":2},[]] has four elements, but only the two objects count, so the size
// is 2. "3" parses but holds no object, "{" never completes, and the trailing " x" after a
// complete object makes parse fail.
TEST(MCPMessageLine, TakesTheObjectsOfALineOrBatch) {
  EXPECT_EQ(MCPMessageLine::parse(R"({"a":1})")->messages().size(), 1u);
  EXPECT_EQ(MCPMessageLine::parse(R"([{"a":1},2,{"b":2},[]])")->messages().size(), 2u);
  EXPECT_TRUE(MCPMessageLine::parse("3")->messages().empty());
  EXPECT_FALSE(MCPMessageLine::parse("{"));
  EXPECT_FALSE(MCPMessageLine::parse(R"({"id":1} x)"));
}

struct IdCase {
  const char* name;
  std::string line;  // one message; its id, or its params' requestId when it has params
  // The id as the client wrote it: a string keeps its quotes, and a number keeps its digits, for
  // example "1.50" rather than 1.5. It is nullopt when the id is null, an object, an array or
  // absent.
  std::optional<std::string> text;
  // The key has no quotes on the string form: "7" gives s:7, while 7 gives n:7. The two forms stay
  // apart, so a string id and a number id with the same digits are different requests.
  std::optional<std::string> key;
};

class RequestIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(RequestIds, KeepTheClientsTextAndTellRequestsApart) {
  const IdCase& c = GetParam();
  const auto line = MCPMessageLine::parse(c.line);
  ASSERT_TRUE(line);
  const Json& message = *line->messages().at(0);
  const Json* params = messageMember(message, "params");
  // A cancellation notification names its request under params.requestId, so a case with params
  // reads that member instead of the message's own id.
  const auto id = params ? line->id(*params, "requestId") : line->id(message, "id");
  EXPECT_EQ(id ? std::optional(id->text) : std::nullopt, c.text);
  EXPECT_EQ(id ? std::optional(id->key()) : std::nullopt, c.key);
}

// Numbers beyond 64 bits and fractions keep their exact text. When a key appears twice, the last
// one wins, even if its type differs. An id nested inside another member is never taken for the
// message's id.
INSTANTIATE_TEST_SUITE_P(
    Lines, RequestIds,
    ::testing::Values(
        IdCase{"String", R"({"id":"7"})", R"("7")", "s:7"},
        IdCase{"Number", R"({"id":7})", "7", "n:7"},
        IdCase{"Negative", R"({"id":-7})", "-7", "n:-7"},
        IdCase{"BeyondSixtyFourBits", R"({"id":123456789012345678901234567890})",
               "123456789012345678901234567890", "n:123456789012345678901234567890"},
        IdCase{"Fraction", R"({"id":1.50})", "1.50", "n:1.50"},
        IdCase{"InABatch", R"([{"id":18446744073709551616}])", "18446744073709551616",
               "n:18446744073709551616"},
        IdCase{
            "CancelledRequest",
            R"({"method":"notifications/cancelled","params":{"requestId":99999999999999999999}})",
            "99999999999999999999", "n:99999999999999999999"},
        IdCase{"KeyGivenTwiceKeepsTheLast", R"({"id":1e30,"id":2e30})", "2e30", "n:2e30"},
        IdCase{"KeyGivenTwiceNotANumberAtLast", R"({"id":1e30,"id":"x"})", R"("x")", "s:x"},
        IdCase{"NestedNumbersPassedOver", R"({"x":{"id":[1e30]},"x":{"id":5},"id":3e30})", "3e30",
               "n:3e30"},
        IdCase{"Null", R"({"id":null})", std::nullopt, std::nullopt},
        IdCase{"Object", R"({"id":{}})", std::nullopt, std::nullopt},
        IdCase{"Array", R"({"id":[]})", std::nullopt, std::nullopt},
        IdCase{"Absent", R"({"method":"ping"})", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys come out in sorted order (error, id, jsonrpc; id, jsonrpc, result) with no spaces. The
// 30-digit id is written from its stored text, so it is not rounded. MCPRequestID::none() writes
// id as null.
TEST(MCPResponseLine, IsCompactWithSortedKeysAndTheIdsOwnText) {
  const auto line = MCPMessageLine::parse(R"({"id":123456789012345678901234567890})");
  const auto id = line->id(line->value(), "id");
  ASSERT_TRUE(id);
  EXPECT_EQ(mcpResponseLine(*id, "result", Json{{"path", "a/b"}}),
            R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{"path":"a/b"}})");
  EXPECT_EQ(mcpResponseLine(MCPRequestID::none(), "error", Json{{"code", -32700}}),
            R"({"error":{"code":-32700},"id":null,"jsonrpc":"2.0"})");
}

}  // namespace
}  // namespace orvane
