// A shared library that a test plug-in links: its exports must never stand in for the
// plug-in's own.
#include "corelib/export.h"
#include "sdk/api/interfaces/i_node.h"

QM_C_API int libInit() {
    return 7;
}

QM_C_API bool tstHelpedInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    return false;
}

QM_C_API bool tstHelpedFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return false;
}

QM_C_API const char* helperText() {
    return R"({"libInfo": {"prefix": "tst", "version": "1.0", "sdkVersion": "1.0"}})";
}
