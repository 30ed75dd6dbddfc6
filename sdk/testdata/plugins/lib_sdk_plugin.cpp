// A node library that links the SDK and has no libInit or libFree of its own: the SDK's, which
// the loader finds among the module's dependencies, must never stand in for them.
#include "corelib/export.h"

QM_C_API const char* vnfText() {
    return R"({"libInfo": {"prefix": "sdk", "version": "1.0", "sdkVersion": "1.0"}})";
}
