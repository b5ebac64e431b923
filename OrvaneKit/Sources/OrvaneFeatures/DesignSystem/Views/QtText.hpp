#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace orvane {

// The bridge between the UTF-8 texts of states and presentations and Qt's
// strings.
inline QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace orvane
