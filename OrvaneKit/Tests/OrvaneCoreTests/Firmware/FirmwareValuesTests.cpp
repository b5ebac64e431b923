/*
 * Checks the firmware value types: how a release normalises its digest and reads its version code,
 * which fields decide equality for releases, packages, sources and progress values, how a package
 * picks its display name, and how flash outcomes hash and print. Two helpers build a release and a
 * package with fixed fields, so each test changes only the parts it is checking.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvaneCore/Firmware/FirmwarePackage.hpp"
#include "OrvaneCore/Firmware/FirmwareRelease.hpp"
#include "OrvaneCore/Firmware/FlashOutcome.hpp"
#include "OrvaneCore/Firmware/FlashProgress.hpp"

namespace orvane::firmware_values_tests {

namespace {

// Every field is fixed except the digest and the id. The default digest mixes lower and upper
// case, so equality checks also cover upper-casing.
FirmwareRelease release(std::string md5 = "0123456789abcdef0123456789ABCDEF",
                        std::string name = "OV75_0117") {
  return FirmwareRelease(std::move(name), 3, "0117", "0.1.1.7", "https://example.com/OV75_0117.exe",
                         std::move(md5), false);
}

// The digest and the updater image are constant (vendor 0x046A, product 0x01E2, report 5, usage
// page 0xFFEF, three firmware bytes, CRC 0). Only the id and the source vary between packages.
FirmwarePackage package(UUID id, FirmwarePackage::Source source) {
  return {id, std::move(source), "D41D8CD98F00B204E9800998ECF8427E",
          UpdaterImage{0x046A, 0x01E2, 5, 0xFFEF, {1, 2, 3}, 0}};
}

// Dereferencing the result of parse assumes these literals always parse.
const UUID kID1 = *UUID::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const UUID kID2 = *UUID::parse("0E984725-C51C-4BF4-9960-E1C80E27ABA0");

}  // namespace

TEST(FirmwareRelease, StoresTheDigestInUpperCase) {
  auto lower = release("0123456789abcdef0123456789abcdef");
  EXPECT_EQ(lower.md5(), "0123456789ABCDEF0123456789ABCDEF");
  // These digests differ only in the case of their second half. Both are stored upper-case, so the
  // releases compare equal.
  EXPECT_EQ(lower, release("0123456789ABCDEF0123456789abcdef"));
  EXPECT_EQ(lower.id(), "OV75_0117");
  EXPECT_EQ(lower.deviceIndex(), 3);
  EXPECT_EQ(lower.versionCode(), "0117");
  EXPECT_EQ(lower.versionName(), "0.1.1.7");
  EXPECT_EQ(lower.downloadURL(), "https://example.com/OV75_0117.exe");
  EXPECT_FALSE(lower.isForced());
}

TEST(FirmwareRelease, VersionReadsTheCodeAsHexadecimal) {
  struct Case {
    std::string code;
    std::optional<std::uint16_t> version;
  };
  // Four hex digits are accepted, up to 0xFFFF. An empty code, a non-hex letter, and five digits
  // (0x10000, which does not fit in 16 bits) each give nullopt.
  const std::vector<Case> cases = {
      {"0117", 0x0117},       {"FFFF", 0xFFFF},        {"", std::nullopt},
      {"01G7", std::nullopt}, {"10000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The digest "00" plays no part in version parsing.
    FirmwareRelease r("OV75_0117", 3, c.code, "0.1.1.7", "https://example.com/a.exe", "00", false);
    auto version = r.version();
    ASSERT_EQ(version.has_value(), c.version.has_value());
    if (version) {
      EXPECT_EQ(version->code, *c.version);
    }
  }
}

TEST(FirmwareRelease, EqualityComparesEveryField) {
  const auto base = release();
  // Each entry differs from the base in exactly one field, in order: id, device index, version
  // code, version name, URL, digest, forced flag.
  const std::vector<FirmwareRelease> others = {
      FirmwareRelease("OV75_0118", 3, "0117", "0.1.1.7", "https://example.com/OV75_0117.exe",
                      base.md5(), false),
      FirmwareRelease("OV75_0117", 4, "0117", "0.1.1.7", "https://example.com/OV75_0117.exe",
                      base.md5(), false),
      FirmwareRelease("OV75_0117", 3, "0118", "0.1.1.7", "https://example.com/OV75_0117.exe",
                      base.md5(), false),
      FirmwareRelease("OV75_0117", 3, "0117", "0.1.1.8", "https://example.com/OV75_0117.exe",
                      base.md5(), false),
      FirmwareRelease("OV75_0117", 3, "0117", "0.1.1.7", "https://example.com/other.exe",
                      base.md5(), false),
      FirmwareRelease("OV75_0117", 3, "0117", "0.1.1.7", "https://example.com/OV75_0117.exe", "00",
                      false),
      FirmwareRelease("OV75_0117", 3, "0117", "0.1.1.7", "https://example.com/OV75_0117.exe",
                      base.md5(), true),
  };
  for (const auto& other : others) EXPECT_NE(base, other);
}

TEST(FirmwarePackage, EqualByIdentifierAlone) {
  auto a = package(kID1, FirmwarePackage::Source::catalog(release()));
  auto b = package(kID1, FirmwarePackage::Source::localFile("/tmp/x.exe"));
  // b differs from a in both source and fileMD5 yet still equals it, while c differs only in id
  // and is unequal.
  b.fileMD5 = "00";
  auto c = package(kID2, FirmwarePackage::Source::catalog(release()));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(FirmwarePackage, DisplayName) {
  struct Case {
    FirmwarePackage::Source source;
    std::string name;
  };
  // A catalog source gives the release id. A local file gives its last path component: a trailing
  // slash is dropped, a bare name is kept, and "/" stays "/". A custom build gives its own name.
  // Non-ASCII text passes through unchanged.
  const std::vector<Case> cases = {
      {FirmwarePackage::Source::catalog(release()), "OV75_0117"},
      {FirmwarePackage::Source::localFile("/home/me/Downloads/OV75 更新.exe"), "OV75 更新.exe"},
      {FirmwarePackage::Source::localFile("/home/me/Downloads/folder/"), "folder"},
      {FirmwarePackage::Source::localFile("updater.exe"), "updater.exe"},
      {FirmwarePackage::Source::localFile("/"), "/"},
      {FirmwarePackage::Source::customBuild(kID2, "夜间配色"), "夜间配色"},
  };
  for (const auto& c : cases) EXPECT_EQ(package(kID1, c.source).displayName(), c.name);
}

TEST(FirmwarePackage, SourceEqualityByCaseAndPayload) {
  using Source = FirmwarePackage::Source;
  const std::vector<Source> sources = {
      Source::catalog(release()),     Source::catalog(release("00")),
      Source::localFile("/a.exe"),    Source::localFile("/b.exe"),
      Source::customBuild(kID1, "a"), Source::customBuild(kID1, "b"),
      Source::customBuild(kID2, "a"),
  };
  // This compares every pair, so each source must equal only itself. A different case or a
  // different payload in the same case both break equality.
  for (std::size_t i = 0; i < sources.size(); ++i)
    for (std::size_t j = 0; j < sources.size(); ++j) EXPECT_EQ(sources[i] == sources[j], i == j);
  // These are equal because the release upper-cases the digest before sources compare it.
  EXPECT_EQ(Source::catalog(release("ab")), Source::catalog(release("AB")));
}

TEST(FlashProgress, EqualityByCaseAndPayload) {
  const std::vector<FlashProgress> values = {
      FlashProgress::started(10),           FlashProgress::started(11),
      FlashProgress::transferred(2, 10, 5), FlashProgress::transferred(3, 10, 5),
      FlashProgress::transferred(2, 11, 5), FlashProgress::transferred(2, 10, 6),
      FlashProgress::verifying(),
  };
  // Each of the three arguments to transferred takes part in equality, since each entry differs
  // from its neighbour in one of them.
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = 0; j < values.size(); ++j) EXPECT_EQ(values[i] == values[j], i == j);
  // The payloadless case compares equal across separately built values.
  EXPECT_EQ(FlashProgress::verifying(), FlashProgress::verifying());
}

TEST(FlashOutcome, HashesAndNamesByCase) {
  // confirmed is inserted twice, so the set holds 3 outcomes.
  std::unordered_set<FlashOutcome> set{FlashOutcome::confirmed, FlashOutcome::deviceRebooted,
                                       FlashOutcome::unconfirmed, FlashOutcome::confirmed};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(toString(FlashOutcome::deviceRebooted), "deviceRebooted");
}

}  // namespace orvane::firmware_values_tests
