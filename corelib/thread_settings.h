#pragma once

#include <pthread.h>

#include "corelib/string.h"

// Settings of the calling thread, or of a thread by its handle, for render threads.
namespace qm::vessa {

// The system's limit on a thread name, in bytes, without the terminating NUL.
inline constexpr size_t kThreadNameBytes = 15;

// How many bytes of `name` fit a thread name: at most kThreadNameBytes, never ending inside a
// UTF-8 character.
size_t threadNameLength(const String& name);
// Names the thread (shortened as above); false when the system refuses.
bool nameThread(pthread_t thread, const String& name);

// Lower the calling thread to the process's priority + 5 or + 10 (nice values; threads it creates
// inherit the value). A raise back is refused without privilege: that is logged to the developer
// log and is no error. Only threads made for rendering are lowered, never a thread that later
// serves the host.
void setThreadPriorityBelowNormal();
void setThreadPriorityLowest();

// Keeping the computer awake during a high-priority render: nothing to do on this system but
// the developer-log line.
void preventSystemSleep();

}  // namespace qm::vessa
