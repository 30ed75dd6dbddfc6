// A plug-in for the module tests, built like a node library: a shared object that links the
// SDK library and calls into it.
#include "corelib/export.h"
#include "corelib/os/module.h"

QM_C_API int modulePluginAnswer() {
    return 42;
}

// The SDK library's own module and lookups in it, as the library itself makes them.
QM_C_API void* modulePluginLibraryModule() {
    return qm::os::qmOpen("", qm::StringVector());
}

QM_C_API void* modulePluginLibraryLookup(const char* symbol) {
    return qm::os::qmSym(symbol, nullptr);
}

// An exported function of the SDK library, as the loader bound it for this plug-in.
QM_C_API void* modulePluginLibraryFunction() {
    return reinterpret_cast<void*>(&qm::os::qmClose);
}
