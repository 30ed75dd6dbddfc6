#pragma once

#include "corelib/log.h"

namespace qm::impl {

// Prints one log message to standard output: "[INFO]", "[WARN]" or "[ERROR]" (coloured when the
// stream is a terminal), a blank and the text. A Custom text that begins with one of the three
// tags prints as a message of that type; other Custom texts print alone. Progress prints nothing.
void printLogMessage(LogType type, const char* text);

}  // namespace qm::impl
