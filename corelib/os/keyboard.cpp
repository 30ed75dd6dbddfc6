/*
 * Answers the Escape key query with a constant, reading no input.
 */
#include "corelib/os/keyboard.h"

namespace qm::os {

bool escapePressed() {
    return false;
}

}  // namespace qm::os
