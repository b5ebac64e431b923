/*
 * Checks Digest's MD5 and SHA-256 against well-known test vectors: computed in one shot, fed in
 * pieces, and over a million bytes. It also checks how finish() and moves affect the state. A
 * Digest is fed with update(), and finish() returns the digest and starts over, so one object can
 * serve many messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "OrvaneCore/Support/Digest.hpp"
#include "Support/AsciiBytes.hpp"

using namespace orvane;
using orvane::testing::asciiBytes;

namespace {

struct Vector {
  DigestAlgorithm algorithm;
  std::string message;
  const char* hex;
};

// Well-known vectors for both algorithms, including the empty message.
const std::vector<Vector> kVectors = {
    {DigestAlgorithm::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {DigestAlgorithm::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {DigestAlgorithm::md5, "The quick brown fox jumps over the lazy dog",
     "9e107d9d372bb6826bd81d3542a419d6"},
    {DigestAlgorithm::sha256, "",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {DigestAlgorithm::sha256, "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {DigestAlgorithm::sha256, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
};

}  // namespace

TEST(Digest, KnownVectorsOneShot) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.message);
    auto digest = Digest::compute(v.algorithm, asciiBytes(v.message));
    EXPECT_EQ(digest.size(), Digest::size(v.algorithm));
    EXPECT_EQ(hexString(digest), v.hex);
    if (v.algorithm == DigestAlgorithm::md5) {
      EXPECT_EQ(Digest::md5Hex(asciiBytes(v.message)), v.hex);
      EXPECT_EQ(Digest::md5(asciiBytes(v.message)), digest);
    } else {
      EXPECT_EQ(Digest::sha256Hex(asciiBytes(v.message)), v.hex);
      EXPECT_EQ(Digest::sha256(asciiBytes(v.message)), digest);
    }
  }
  // Upper-case hex is asked for explicitly; without it, the text is lower case.
  EXPECT_EQ(Digest::md5Hex(asciiBytes("abc"), HexCase::upper), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(Digest, IncrementalMatchesOneShotAndStartsOverAfterFinish) {
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.message);
    Digest digest(v.algorithm);
    // Splits at every position, both ends included, and reuses one Digest, which works only
    // because finish() starts over.
    for (std::size_t split = 0; split <= v.message.size(); ++split) {
      digest.update(std::string_view(v.message).substr(0, split));
      // An empty update in between must not change the result.
      digest.update(std::span<const std::uint8_t>());
      digest.update(std::string_view(v.message).substr(split));
      EXPECT_EQ(hexString(digest.finish()), v.hex) << "split at " << split;
    }
  }
  Digest digest(DigestAlgorithm::sha256);
  digest.update("abc");
  // The first finish() returns the digest of "abc" and resets, so the second gives the empty
  // message's digest.
  digest.finish();
  EXPECT_EQ(hexString(digest.finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// 1000 updates of 1000 bytes cross the algorithms' internal block boundaries at many different
// points.
TEST(Digest, LargeInputInPieces) {
  // One million "a": the long-message vectors of both algorithms.
  std::string chunk(1000, 'a');
  Digest md5(DigestAlgorithm::md5);
  Digest sha256(DigestAlgorithm::sha256);
  for (int i = 0; i < 1000; ++i) {
    md5.update(chunk);
    sha256.update(chunk);
  }
  EXPECT_EQ(hexString(md5.finish()), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(hexString(sha256.finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digest, MovesKeepTheStateAndMovedFromObjectsFailCleanly) {
  Digest first(DigestAlgorithm::md5);
  first.update("a");
  Digest second = std::move(first);
  second.update("bc");
  EXPECT_EQ(hexString(second.finish()), "900150983cd24fb0d6963f7d28e17f72");
  // Using a moved-from Digest throws DigestError instead of producing a digest.
  EXPECT_THROW(first.update("x"), DigestError);  // NOLINT(bugprone-use-after-move)
  EXPECT_THROW(first.finish(), DigestError);
}
