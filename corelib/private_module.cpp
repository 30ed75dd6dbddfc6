/*
 * Builds paths beside the library's own file and loads modules from them, closing a module again
 * when its entry is not found.
 */
#include "corelib/private_module.h"

#include "corelib/log.h"
#include "corelib/os/last_error.h"
#include "corelib/os/module.h"
#include "corelib/path.h"

namespace qm {

String besideLibrary(const String& relative) {
    return Path::join(Path::dir(os::modulePath(nullptr), false), relative);
}

String privateModulePath(const String& file) {
    return besideLibrary(Path::join("vessa", file));
}

void* openPrivateModule(const String& path, const char* entry) {
    const os::ModuleHandle module = os::qmOpen(path);
    void* address = module ? os::qmOwnSym(entry, module) : nullptr;
    if (!address) {
        // The loader's reason is read before the close, which is itself a loader call and could
        // replace it.
        logError("Cannot load the module %s: %s", path.buf(), os::currentError().message.buf());
        os::qmClose(module);
    }
    return address;
}

}  // namespace qm
