#include "corelib/zip_library.h"

#include "corelib/system_library.h"

namespace qm::fs::impl {

namespace {

// Every call bound, or null after the logged reason.
const ZipLibrary* bind() {
    SystemLibrary library(VESSA_LIBZIP_SONAME, "Zip archives");
    static ZipLibrary calls;
#define QM_ZIP_BIND(name) library.bind(calls.name, #name);
    QM_ZIP_CALLS(QM_ZIP_BIND)
#undef QM_ZIP_BIND
    return library.complete() ? &calls : nullptr;
}

}  // namespace

const ZipLibrary* zipLibrary() {
    static const ZipLibrary* const library = bind();
    return library;
}

}  // namespace qm::fs::impl
