#pragma once

#include <compare>

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// A four-part version number. A plain value: copies are independent.
struct QM_API Version {
    constexpr Version(uint64 major = 0, uint64 minor = 0, uint64 patch = 0, uint64 build = 0)
        : major(major), minor(minor), patch(patch), build(build) {}

    // The text's first four non-empty "."-separated parts, each trimmed and read as a decimal
    // number; a part that does not read, and every missing part, gives 0.
    Version(const String& text) : Version() { *this = text; }
    Version& operator=(const String& text);

    // Field by field, in declaration order, unsigned.
    friend auto operator<=>(const Version&, const Version&) = default;

    // "major.minor.patch.build", or "major.minor.patch" without the build number.
    String toString(bool fourParts) const;

    uint64 major;
    uint64 minor;
    uint64 patch;
    uint64 build;
};

// The versions of the renderer, the development kit and the core library.
QM_API Version vessaVersion();
QM_API Version vessaSdkVersion();
QM_API Version qmCoreVersion();

}  // namespace qm

// The build time in seconds since 1970-01-01 00:00:00 UTC; both give the same value.
QM_C_API qm::uint64 vessaBuildDate();
QM_C_API qm::uint64 qmCoreBuildDate();
