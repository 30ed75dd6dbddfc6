// A node library for the tests of loading libraries into a scene: a definition text of one node
// type, that type's entry points, and libInit and libFree, each counted in the record the tests
// read through tstPluginState.
#include "corelib/export.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/testdata/plugins/plugin_state.h"

using qm::vessa_sdk::interfaces::INode;
using qm::vessa_sdk::testing::PluginState;

namespace {

PluginState g_state;
int g_record = 0;

}  // namespace

QM_C_API PluginState* tstPluginState() {
    return &g_state;
}

QM_C_API const char* vnfText() {
    return R"({
        "libInfo": {"name": "Scene test nodes", "prefix": "gdp", "version": "1.0",
                    "sdkVersion": "1.0"},
        "gdpThing": {"inputs": {"size": {"type": "real", "value": 1}}}
    })";
}

QM_C_API int libInit() {
    ++g_state.libInitCalls;
    return 0;
}

QM_C_API int libFree() {
    ++g_state.libFreeCalls;
    return 0;
}

QM_C_API bool gdpThingInit(const INode*, void** data) {
    ++g_state.initCalls;
    *data = &g_record;
    return true;
}

QM_C_API bool gdpThingFree(const INode*, void** data) {
    ++g_state.freeCalls;
    *data = nullptr;
    return true;
}
