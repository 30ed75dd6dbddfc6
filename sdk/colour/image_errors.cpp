#include "sdk/colour/image_errors.h"

#include <mutex>

#include "corelib/hash_map.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// Every path that has reported, with its first message; entries are never removed. Made on first
// use and never destroyed.
struct ReportedErrors {
    std::mutex mutex;
    ds::HashMap<String, String> messages;
};

ReportedErrors& reportedErrors() {
    static ReportedErrors* const reported = new ReportedErrors();
    return *reported;
}

}  // namespace

void reportImageError(const String& path, const String& message) {
    if (message.isEmpty()) return;
    ReportedErrors& reported = reportedErrors();
    {
        std::lock_guard lock(reported.mutex);
        if (reported.messages.find(path)) return;
        reported.messages.set(path, message);
    }
    logError("OIIO error: %s [%s]", message.buf(), path.buf());
}

}  // namespace qm::vessa
