/*
 * Turns dotted text into a four-part version and back, and answers the three library version
 * queries from one constant.
 */
#include "corelib/version.h"

#include <algorithm>

#include "corelib/string_vector.h"

namespace qm {

namespace {

// One release number for all three parts of the library.
constexpr Version kLibraryVersion{26, 4, 0, 0};

}  // namespace

Version& Version::operator=(const String& text) {
    *this = Version();
    uint64* const fields[] = {&major, &minor, &patch, &build};
    // Empty parts are dropped, so "1..2" reads as 1.2.
    const StringVector parts = text.split('.', true);
    for (uint64 i = 0; i < std::min<uint64>(parts.size(), 4); ++i) {
        uint64 value = 0;
        // A failed part leaves its field at 0 but still uses up its place: "1.x.3" gives 1.0.3.
        if (String::parse(parts[i].trim(), value)) *fields[i] = value;
    }
    return *this;
}

// The casts give %llu the exact type it expects, whatever type uint64 is.
String Version::toString(bool fourParts) const {
    using ull = unsigned long long;
    return fourParts ? String::format("%llu.%llu.%llu.%llu", ull(major), ull(minor), ull(patch),
                                      ull(build))
                     : String::format("%llu.%llu.%llu", ull(major), ull(minor), ull(patch));
}

Version vessaVersion() {
    return kLibraryVersion;
}
Version vessaSdkVersion() {
    return kLibraryVersion;
}
Version qmCoreVersion() {
    return kLibraryVersion;
}

}  // namespace qm
