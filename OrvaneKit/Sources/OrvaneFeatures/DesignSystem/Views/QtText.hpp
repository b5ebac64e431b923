#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace orvane {

// The bridge between the UTF-8 texts of states and presentations and Qt's
// strings, and the forms in which outside text (device names, file names,
// user input) is shown verbatim where Qt would interpret it.

inline QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A tooltip that shows `text` as it stands: Qt renders a tooltip that looks
// like markup as rich text, so the text is escaped inside a paragraph that
// keeps its spaces and line breaks.
inline QString plainToolTip(std::string_view text) {
  return QStringLiteral("<p style='white-space:pre'>") + qText(text).toHtmlEscaped() +
         QStringLiteral("</p>");
}

// A menu or action text that shows `text` as it stands: "&" would mark a
// mnemonic, "&&" shows one ampersand.
inline QString menuText(std::string_view text) {
  return qText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace orvane
