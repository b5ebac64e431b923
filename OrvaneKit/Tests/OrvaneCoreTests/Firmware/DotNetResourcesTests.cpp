/*
 * Checks how DotNetResources finds .resources streams anywhere in a byte buffer and collects only
 * their byte-array entries by name. Streams are built with ResourcesStreamBuilder, then altered,
 * cut short or corrupted. resources() tries every stream in the buffer: it skips unreadable ones,
 * lets the first stream that defines a name keep it, and never fails. readStream(), reached
 * through streamError(), reads one stream at a given start and throws a ParseError whose
 * description the tests compare.
 */
#include "OrvaneCore/Firmware/DotNetResources.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ResourcesStreamBuilder.hpp"

namespace orvane::dot_net_resources_tests {

using namespace orvane::testing;

namespace {

const Bytes kCode = {1, 2, 3, 4, 5};
const Bytes kParams = {9, 8, 7};

// A valid stream with two byte-array entries and one string between them; readers must return the
// two arrays and skip the string.
ResourcesStreamBuilder soundStream() {
  ResourcesStreamBuilder builder;
  builder.add(TestResource::bytes(u"code_2M", kCode))
      .add(TestResource::string(u"label", u"text"))
      .add(TestResource::bytes(u"param_128K", kParams));
  return builder;
}

// Puts the stream after `prefix` filler bytes so it does not start at offset 0.
Bytes withPrefix(std::size_t prefix, const Bytes& stream) {
  Bytes out(prefix, 'M');
  append(out, stream);
  return out;
}

// The description of the error with which the stream at `start` is abandoned,
// or "" when it reads.
std::string streamError(const Bytes& buffer, std::size_t start = 0) {
  // Turns the thrown ParseError into its description, so a case can compare text; an empty string
  // means the stream read.
  try {
    DotNetResources::readStream(buffer, start);
    return "";
  } catch (const DotNetResources::ParseError& error) {
    return error.description;
  }
}

}  // namespace

TEST(DotNetResources, ReadsByteArraysAndSkipsOtherTypes) {
  // 100 bytes of filler come first, so the stream is found by scanning, and the string entry
  // "label" is absent from the result.
  auto result = DotNetResources::resources(withPrefix(100, soundStream().build()));
  EXPECT_EQ(result, (DotNetResources::Resources{{"code_2M", kCode}, {"param_128K", kParams}}));
}

TEST(DotNetResources, EmptyResultWithoutReadableStream) {
  // Empty input, text with no magic, a magic cut to three bytes, and a magic with nothing after it
  // all give an empty map, not an error.
  const std::vector<Bytes> buffers = {
      {},
      asciiBytes("MZ no resources in here"),
      {0xCE, 0xCA, 0xEF},                  // magic cut short
      {'M', 'Z', 0xCE, 0xCA, 0xEF, 0xBE},  // only magic is the last four bytes
  };
  for (const auto& buffer : buffers) EXPECT_TRUE(DotNetResources::resources(buffer).empty());
}

// The second stream redefines code_2M and adds extra; the first stream's code_2M wins, extra is
// added, and 3 names result.
TEST(DotNetResources, FirstStreamDefiningANameWins) {
  ResourcesStreamBuilder second;
  second.add(TestResource::bytes(u"code_2M", {0xEE})).add(TestResource::bytes(u"extra", {0x01}));
  Bytes buffer = soundStream().build();
  append(buffer, asciiBytes("between"));
  append(buffer, second.build());
  auto result = DotNetResources::resources(buffer);
  EXPECT_EQ(result.at("code_2M"), kCode);
  EXPECT_EQ(result.at("extra"), Bytes{0x01});
  EXPECT_EQ(result.size(), 3u);
}

// Within a single stream the opposite holds: the later entry of a repeated name replaces the
// earlier.
TEST(DotNetResources, LaterNameInOneStreamReplacesEarlier) {
  ResourcesStreamBuilder builder;
  builder.add(TestResource::bytes(u"code_2M", {1})).add(TestResource::bytes(u"code_2M", {2}));
  EXPECT_EQ(DotNetResources::resources(builder.build()).at("code_2M"), Bytes{2});
}

TEST(DotNetResources, UnreadableStreamIsSkippedAndLaterOneRead) {
  auto bad = soundStream();
  // Version 1 is not accepted, so the first stream is skipped and scanning continues to the good
  // one after it.
  bad.version = 1;
  ResourcesStreamBuilder good;
  good.add(TestResource::bytes(u"param_128K", {0x42}));
  Bytes buffer = bad.build();
  append(buffer, good.build());
  EXPECT_EQ(DotNetResources::resources(buffer),
            (DotNetResources::Resources{{"param_128K", {0x42}}}));
}

// A stream stored as the data of another resource is found as well, while the outer entry keeps
// the inner stream's bytes.
TEST(DotNetResources, StreamInsideResourceDataIsAlsoTried) {
  ResourcesStreamBuilder inner;
  inner.add(TestResource::bytes(u"inner", {7}));
  ResourcesStreamBuilder outer;
  outer.add(TestResource::bytes(u"outer", inner.build()));
  auto result = DotNetResources::resources(outer.build());
  EXPECT_EQ(result.at("inner"), Bytes{7});
  EXPECT_EQ(result.at("outer"), inner.build());
}

TEST(DotNetResources, PaddingIsMeasuredFromTheMagic) {
  Bytes stream = soundStream().build();
  // Every prefix length from 0 to 15 must read both entries, so the section alignment is taken
  // from where the magic sits and not from the start of the buffer.
  for (std::size_t prefix = 0; prefix < 16; ++prefix) {
    auto result = DotNetResources::resources(withPrefix(prefix, stream));
    EXPECT_EQ(result.size(), 2u) << "prefix " << prefix;
  }
}

// A name that is not valid UTF-16LE is dropped on its own, while the rest of the stream, here the
// "ok" entry, is still read.
TEST(DotNetResources, DecodesNamesAsUtf16AndSkipsInvalidOnes) {
  struct Case {
    Bytes name;
    std::optional<std::string> decoded;
  };
  const std::vector<Case> cases = {
      {utf16LE(u"固件"), "固件"},
      {utf16LE(u"a\U0001F600"), "a\xF0\x9F\x98\x80"},
      {{}, ""},
      {{0x41, 0x00, 0x42}, std::nullopt},        // odd byte count
      {{0x00, 0xD8, 0x41, 0x00}, std::nullopt},  // high surrogate without low
      {{0x00, 0xDC}, std::nullopt},              // lone low surrogate
      {{0x00, 0xD8}, std::nullopt},              // high surrogate at the end
  };
  for (const auto& c : cases) {
    ResourcesStreamBuilder builder;
    // Type code 32 from sevenBit(32) is the byte-array type, so only the name decides whether the
    // first entry appears.
    builder.add(TestResource::raw(c.name, sevenBit(32), {0x33}))
        .add(TestResource::bytes(u"ok", {0x44}));
    auto result = DotNetResources::resources(builder.build());
    EXPECT_EQ(result.at("ok"), Bytes{0x44});
    if (c.decoded) {
      EXPECT_EQ(result.size(), 2u);
      EXPECT_EQ(result.count(*c.decoded), 1u) << *c.decoded;
    } else {
      EXPECT_EQ(result.size(), 1u);
    }
  }
}

TEST(DotNetResources, SevenBitTypeCodes) {
  struct Case {
    Bytes typeCode;
    bool present;
    std::string error;
  };
  // Type codes are 7-bit encoded over at most five bytes. A fifth byte with its continuation bit
  // set ends the whole stream, while a code that merely differs from 32 skips only that entry.
  const std::vector<Case> cases = {
      {{0x20}, true, ""},
      {{0xA0, 0x80, 0x80, 0x80, 0x00}, true, ""},   // 32 over five bytes
      {{0x21}, false, ""},                          // another type: skipped
      {{0x80, 0x80, 0x80, 0x80, 0x0F}, false, ""},  // bits 28-31 set, read and skipped
      {{0xA0, 0x80, 0x80, 0x80, 0x10}, false, ""},  // 32 + 2^32 is not 32
      {{0x80, 0x80, 0x80, 0x80, 0x80}, false, "bad 7-bit encoded int"},
  };
  for (const auto& c : cases) {
    ResourcesStreamBuilder builder;
    builder.add(TestResource::raw(utf16LE(u"x"), c.typeCode, {1, 2}))
        .add(TestResource::bytes(u"ok", {3}));
    Bytes stream = builder.build();
    // Only the bad encoding abandons the stream; every other case reads it fully.
    EXPECT_EQ(streamError(stream), c.error);
    auto result = DotNetResources::resources(stream);
    EXPECT_EQ(result.count("x"), c.present ? 1u : 0u);
    // When the stream is abandoned the "ok" entry is lost too.
    EXPECT_EQ(result.count("ok"), c.error.empty() ? 1u : 0u);
  }
}

TEST(DotNetResources, CountLimits) {
  struct Case {
    std::optional<std::int64_t> resources, types;
    bool implausible;
  };
  // Resource counts must be below 100000 and type counts below 10000, and negative counts are
  // rejected; values at or above the limit give "implausible resource counts".
  const std::vector<Case> cases = {
      {99999, std::nullopt, false}, {100000, std::nullopt, true}, {-1, std::nullopt, true},
      {std::nullopt, 9999, false},  {std::nullopt, 10000, true},  {std::nullopt, -1, true},
  };
  for (const auto& c : cases) {
    auto builder = soundStream();
    builder.resourceCount = c.resources;
    builder.typeCount = c.types;
    std::string error = streamError(builder.build());
    // The stream never holds the number of entries these counts claim, so even plausible counts
    // fail later with another message.
    EXPECT_NE(error, "") << "counts must not fit the fixture";
    EXPECT_EQ(error == "implausible resource counts", c.implausible) << error;
  }
}

TEST(DotNetResources, AbandonsCorruptStreamsWithTheirDescriptions) {
  using Mutation = std::function<void(ResourcesStreamBuilder&)>;
  struct Case {
    const char* what;
    Mutation mutate;
    std::string error;
  };
  // int32 maximum, used for offsets and lengths far past any buffer.
  const std::int64_t big = 0x7FFFFFFF;
  // Each mutation damages one header, offset or length field, and each damage has its own
  // description. Negative values and values past the buffer are reported like any other bad value.
  const std::vector<Case> cases = {
      {"version 3", [](auto& b) { b.version = 3; }, "unsupported .resources version 3"},
      {"version -1", [](auto& b) { b.version = -1; }, "unsupported .resources version -1"},
      {"negative header", [](auto& b) { b.headerLength = -1; }, "unexpected end of resources"},
      {"huge header", [&](auto& b) { b.headerLength = big; }, "unexpected end of resources"},
      {"negative type name",
       [](auto& b) {
         b.typeNames = {sevenBit(0xFFFFFFFF)};
         b.typeCount = 1;
       },
       "unexpected end of resources"},
      {"data before names", [](auto& b) { b.dataSectionOffset = 8; },
       "invalid data section offset"},
      {"negative data section", [](auto& b) { b.dataSectionOffset = -1; },
       "invalid data section offset"},
      {"data past buffer", [&](auto& b) { b.dataSectionOffset = big; },
       "invalid data section offset"},
      {"negative name position", [](auto& b) { b.resources[1].namePosition = -1; },
       "invalid name offset"},
      {"name position in data", [](auto& b) { b.resources[1].namePosition = 1000; },
       "invalid name offset"},
      {"name entry runs into data",
       [](auto& b) {
         // The name section holds 19 + 15 + 25 bytes. Its last byte (the
         // high byte of a data offset) reads as an empty name, and the data
         // offset after it lies in the data section.
         b.resources[2].namePosition = 58;
       },
       "invalid resource data offset"},
      {"negative data offset", [](auto& b) { b.resources[0].dataOffset = -1; },
       "invalid resource data offset"},
      {"data offset past buffer", [](auto& b) { b.resources[2].dataOffset = 1000; },
       "invalid resource data offset"},
      {"negative content length", [](auto& b) { b.resources[0].length = -1; },
       "unexpected end of resources"},
      {"content past buffer", [](auto& b) { b.resources[2].length = 4; },
       "unexpected end of resources"},
      {"name past buffer", [](auto& b) { b.resources[1].nameLength = 0x7FFFFFFF; },
       "unexpected end of resources"},
  };
  for (const auto& c : cases) {
    auto builder = soundStream();
    c.mutate(builder);
    Bytes stream = builder.build();
    EXPECT_EQ(streamError(stream), c.error) << c.what;
    // A corrupt stream contributes nothing at all; no entry read before the failure is kept.
    EXPECT_TRUE(DotNetResources::resources(stream).empty()) << c.what;
  }
}

TEST(DotNetResources, EveryTruncationIsAbandonedCleanly) {
  const std::size_t prefix = 3;
  Bytes buffer = withPrefix(prefix, soundStream().build());
  // Every strict prefix of a valid buffer yields an empty result.
  for (std::size_t length = 0; length < buffer.size(); ++length) {
    Bytes cut(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_TRUE(DotNetResources::resources(cut).empty()) << "length " << length;
    // Once the four magic bytes after the 3-byte prefix are present, readStream at that offset
    // must report a described error rather than succeed.
    if (length >= prefix + 4) {
      EXPECT_NE(streamError(cut, prefix), "") << "length " << length;
    }
  }
  // The full buffer still reads both entries, so the cut alone caused the failures above.
  EXPECT_EQ(DotNetResources::resources(buffer).size(), 2u);
}

TEST(DotNetResources, SurvivesEveryCorruptedByte) {
  const Bytes stream = soundStream().build();
  for (std::size_t at = 0; at < stream.size(); ++at) {
    // Each byte is set in turn to each of five values that exercise zero, low bits, the 7-bit
    // boundary and all bits; no combination may crash or yield a byte array longer than the
    // buffer.
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      Bytes corrupt = stream;
      corrupt[at] = value;
      // Anything read must come from inside the buffer; for the byte arrays
      // that means no more than the buffer holds.
      for (const auto& [name, bytes] : DotNetResources::resources(corrupt))
        EXPECT_LE(bytes.size(), corrupt.size()) << name;
    }
  }
}

}  // namespace orvane::dot_net_resources_tests
