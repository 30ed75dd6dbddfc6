#include "corelib/version.h"

// The build defines the stamp for this file alone; a build without it reports 0.
#ifndef VESSA_BUILD_DATE
#define VESSA_BUILD_DATE 0ULL
#endif

qm::uint64 vessaBuildDate() {
    return VESSA_BUILD_DATE;
}

qm::uint64 qmCoreBuildDate() {
    return VESSA_BUILD_DATE;
}
