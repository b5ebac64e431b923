/*
 * Checks that shellQuoted wraps text in single quotes so a POSIX shell takes $, backticks, double
 * quotes and backslashes literally. An embedded quote is closed, escaped with a backslash and
 * reopened, and empty text becomes a pair of quotes.
 */
#include "OrvaneCore/Support/ShellQuoted.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(ShellQuoted, KeepsEveryCharacterLiteral) {
  struct Case {
    const char* text;
    const char* quoted;
  };
  const Case cases[] = {
      {"", "''"},
      {"/usr/local/bin", "'/usr/local/bin'"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$(touch x) `y` \"z\" \\", "'$(touch x) `y` \"z\" \\'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shellQuoted(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace orvane
