#include "corelib/version.h"

namespace qm {

namespace {

// One release number for all three parts of the library.
constexpr Version kLibraryVersion{26, 4, 0, 0};

}  // namespace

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
