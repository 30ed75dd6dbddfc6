#include "corelib/version.h"

namespace qm {

namespace {

// One release number for all three parts of the library.
constexpr Version kLibraryVersion{26, 4, 0, 0};

}  // namespace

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
