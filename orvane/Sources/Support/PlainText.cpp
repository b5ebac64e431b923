/*
 * Removes control characters from text after repairing its UTF-8. plainText drops every C0
 * control, DEL and the C1 range, while plainLines keeps line feeds.
 */
#include "Support/PlainText.hpp"

#include "OrvaneCore/Support/UnicodeText.hpp"

namespace orvane {

namespace {

std::string stripControls(std::string_view text, bool keepLineBreaks) {
  const std::string repaired = text::repairedUtf8(text);
  std::string result;
  result.reserve(repaired.size());
  for (std::size_t i = 0; i < repaired.size(); ++i) {
    const auto byte = static_cast<unsigned char>(repaired[i]);
    if (byte < 0x20 || byte == 0x7F) {
      // Carriage returns and tabs are dropped even by plainLines; only "\n" survives.
      if (byte == '\n' && keepLineBreaks) result.push_back('\n');
      continue;
    }
    // U+0080-U+009F are C2 80 to C2 9F in well-formed UTF-8.
    if (byte == 0xC2 && i + 1 < repaired.size()) {
      const auto next = static_cast<unsigned char>(repaired[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    result.push_back(repaired[i]);
  }
  return result;
}

}  // namespace

std::string plainText(std::string_view text) { return stripControls(text, false); }

std::string plainLines(std::string_view text) { return stripControls(text, true); }

}  // namespace orvane
