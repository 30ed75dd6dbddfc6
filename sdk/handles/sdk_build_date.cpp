/*
 * Forwards the core library's build stamp unchanged to SDK callers.
 */
#include "sdk/api/sdk_build_date.h"

#include "corelib/version.h"

qm::uint64 vessaSdkBuildDate() {
    return vessaBuildDate();
}
