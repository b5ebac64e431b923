#pragma once

#include <string>

namespace orvane {

// The words the user reads for a failed file operation, given its errno: our
// own Chinese texts, since the C library's texts are English whatever the
// language of the interface. An errno without a text of its own is named by
// its number. Storage errors that reach a person carry this text, never the
// system's own.
std::string fileErrorText(int error);

}  // namespace orvane
