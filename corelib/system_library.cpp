#include "corelib/system_library.h"

#include "corelib/log.h"
#include "corelib/os/last_error.h"

namespace qm {

SystemLibrary::SystemLibrary(const char* soname, const char* what)
    : m_soname(soname), m_what(what), m_module(os::qmOpen(soname)) {
    m_complete = m_module != nullptr;
    if (!m_complete)
        logError("%s are unavailable: %s could not be opened: %s", m_what, m_soname,
                 os::currentErrorMessage().buf());
}

void* SystemLibrary::address(const char* name) {
    if (!m_module) return nullptr;
    void* found = os::qmOwnSym(name, m_module);
    if (!found) {
        logError("%s are unavailable: %s lacks %s: %s", m_what, m_soname, name,
                 os::currentErrorMessage().buf());
        m_complete = false;
    }
    return found;
}

}  // namespace qm
