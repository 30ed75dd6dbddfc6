#include "corelib/zip_library.h"

#include "corelib/log.h"
#include "corelib/os/last_error.h"
#include "corelib/os/module.h"

namespace qm::fs::impl {

namespace {

// Every call bound, or null after the logged reason.
const ZipLibrary* bind() {
    os::ModuleHandle module = os::qmOpen(VESSA_LIBZIP_SONAME);
    if (!module) {
        logError("Zip archives are unavailable: %s could not be opened: %s", VESSA_LIBZIP_SONAME,
                 os::currentErrorMessage().buf());
        return nullptr;
    }
    static ZipLibrary calls;
    bool complete = true;
#define QM_ZIP_BIND(name)                                                                     \
    calls.name = reinterpret_cast<decltype(&::name)>(os::qmOwnSym(#name, module));            \
    if (!calls.name) {                                                                        \
        logError("Zip archives are unavailable: %s lacks %s: %s", VESSA_LIBZIP_SONAME, #name, \
                 os::currentErrorMessage().buf());                                            \
        complete = false;                                                                     \
    }
    QM_ZIP_CALLS(QM_ZIP_BIND)
#undef QM_ZIP_BIND
    return complete ? &calls : nullptr;
}

}  // namespace

const ZipLibrary* zipLibrary() {
    static const ZipLibrary* const library = bind();
    return library;
}

}  // namespace qm::fs::impl
