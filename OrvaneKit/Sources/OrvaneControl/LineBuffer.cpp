#include "OrvaneControl/LineBuffer.hpp"

namespace orvane {

LineBuffer::Output LineBuffer::append(std::string_view bytes) {
  Output output;
  while (!bytes.empty()) {
    const auto newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    if (discarding_) {
      // The rest of a line already reported as too long.
    } else if (pending_.size() + piece.size() > limit_) {
      // Sizes are both bounded by what is in memory, so the sum cannot wrap.
      pending_.clear();
      discarding_ = true;
      output.lineTooLong = true;
    } else {
      pending_.append(piece);
    }
    if (newline == std::string_view::npos) break;
    if (!discarding_ && !pending_.empty()) output.lines.push_back(std::move(pending_));
    pending_.clear();
    discarding_ = false;
    bytes.remove_prefix(newline + 1);
  }
  return output;
}

}  // namespace orvane
