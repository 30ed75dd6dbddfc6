#pragma once

#include "corelib/os/module.h"

// A system library whose calls the library binds when it first needs them instead of linking it,
// so that starting a program that links the SDK does not load it and what it brings.
namespace qm {

class SystemLibrary {
public:
    // Opens the library `soname`; `what` names what it provides ("Zip archives") in the errors.
    SystemLibrary(const char* soname, const char* what);

    // Binds `call` to the library's own symbol `name`; a missing one is logged and leaves the
    // library incomplete.
    template <class Call>
    void bind(Call& call, const char* name) {
        call = reinterpret_cast<Call>(address(name));
    }

    // Whether it opened and every call bound; otherwise each reason was logged once.
    bool complete() const { return m_complete; }

private:
    void* address(const char* name);

    const char* m_soname;
    const char* m_what;
    os::ModuleHandle m_module = nullptr;
    bool m_complete = false;
};

}  // namespace qm
