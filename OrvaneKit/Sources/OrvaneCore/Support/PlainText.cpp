#include "OrvaneCore/Support/PlainText.hpp"

#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

namespace {

// The length of the character at `i` of well-formed UTF-8 that plainText
// drops, or 0 when it stays.
std::size_t droppedLength(std::string_view text, std::size_t i) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  if (lead < 0x20 || lead == 0x7F) return 1;
  // U+0080-U+009F are C2 80 to C2 9F.
  if (lead == 0xC2 && i + 1 < text.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) return 2;
  if (lead == 0xE2 && i + 2 < text.size()) {
    const unsigned char second = byte(i + 1);
    const unsigned char third = byte(i + 2);
    // U+2028-U+202E are E2 80 A8 to E2 80 AE; U+2066-U+2069 are E2 81 A6 to E2 81 A9.
    if (second == 0x80 && third >= 0xA8 && third <= 0xAE) return 3;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
  }
  return 0;
}

}  // namespace

std::string plainText(std::string_view text) {
  const std::string repaired = unicode::repairedUtf8(text);
  std::string result;
  result.reserve(repaired.size());
  for (std::size_t i = 0; i < repaired.size();) {
    if (const std::size_t dropped = droppedLength(repaired, i); dropped > 0) {
      i += dropped;
      continue;
    }
    result.push_back(repaired[i++]);
  }
  return result;
}

std::string plainExcerpt(std::string_view text, std::size_t limit) {
  // Each character takes at most a few bytes, and a combining sequence that
  // long is no text anyone reads: cutting the bytes first keeps a huge input
  // from being segmented whole.
  constexpr std::size_t kBytesPerCharacter = 32;
  const bool cut = limit < text.size() / kBytesPerCharacter;
  const std::string plain =
      plainText(cut ? text.substr(0, (limit + 1) * kBytesPerCharacter) : text);
  std::string result;
  std::size_t count = 0;
  for (const std::string& character : unicode::characters(plain)) {
    if (count == limit) return result + "…";
    result += character;
    ++count;
  }
  return cut ? result + "…" : result;
}

}  // namespace orvane
