#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// Developer mode only (0 otherwise): the next number of the counter kept in "idRender.txt" in
// the user output folder (made when missing), so that a developer's images of one render share
// a number. A missing or unreadable counter starts from 0; the counter stops at 1,000,000.
// 0 when the file cannot be opened, and then no file is written.
QM_API uint32 nextDevRenderId();

namespace impl {
// The counter step on the file at `path`, whatever the mode: opened (made when missing), read,
// advanced and written back under an exclusive lock, so that renders of several processes draw
// distinct numbers. 0 when it cannot be opened or written.
uint32 advanceRenderIdFile(const String& path);
}  // namespace impl

}  // namespace qm::vessa
