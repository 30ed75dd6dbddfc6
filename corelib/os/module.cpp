#include "corelib/os/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>

#include "corelib/file_system.h"
#include "corelib/os/last_error.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"

namespace qm::os {
namespace {

// An object of this library, for asking the loader which module holds the library. Hidden, so
// that no other module's symbol of the same name can stand in for it.
const char ownAnchor = 0;

// The library's own module, opened once and never released. Built into a program (as in the
// tests) the library's module is that program, the one module the loader knows without a name.
ModuleHandle ownModule() {
    static const ModuleHandle handle = []() -> ModuleHandle {
        Dl_info info;
        link_map* map = nullptr;
        if (!dladdr1(&ownAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
            return nullptr;
        }
        if (!map->l_name || !map->l_name[0]) return dlopen(nullptr, RTLD_LAZY);
        return dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
    }();
    return handle;
}

// Records the outcome of a loader call. The loader reports failures by text (dlerror); errno
// says more about the cause only sometimes, so the code falls back to a general one. A symbol
// lookup the loader gives no text for names the symbol; that text is made only then, since a
// library's types look up thousands of entry points.
void captureLoaderError(const char* caller, bool failed, const char* symbol = nullptr) {
    if (!failed) {
        captureCurrentError(caller, false);
        return;
    }
    const int code = errno != 0 ? errno : ELIBBAD;
    const char* text = dlerror();
    setCurrentError(code, caller,
                    text     ? String(text)
                    : symbol ? String::format("Symbol not found: %s", symbol)
                             : String());
}

// The folders among `searchDirs` that exist, as written (normalised, never folded: only the
// system knows where "link/.." leads); the others go to `notFound` unchanged. An entry that names
// a file stands for its folder.
StringVector existingFolders(const StringVector& searchDirs, StringVector& notFound) {
    StringVector found;
    for (const String& entry : searchDirs) {
        String folder = Path::normalize(entry);
        if (fs::isFile(folder)) folder = Path::dir(folder, false);
        if (fs::isDir(folder)) {
            found.push_back(folder);
        } else {
            notFound.push_back(entry);
        }
    }
    return found;
}

// Loads the first file called `name` in `folders`, or, when none has it, whatever the system's
// own search finds. A file that is there but fails to load is the answer: the search does not go
// on to a module of the same name elsewhere.
ModuleHandle load(const String& name, const StringVector& folders) {
    dlerror();
    if (!name.contains('/')) {
        for (const String& folder : folders) {
            const String candidate = Path::join(folder, name);
            if (!fs::isFile(candidate)) continue;
            errno = 0;
            return dlopen(candidate.buf(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    errno = 0;
    return dlopen(name.buf(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

ModuleHandle qmOpen(const String& name, const StringVector& searchDirs) {
    if (name.isEmpty()) return ownModule();

    StringVector notFound;
    const StringVector folders = existingFolders(searchDirs, notFound);

    clearCurrentError();
    ModuleHandle module = load(name, folders);
    captureLoaderError("qmOpen", module == nullptr);

    if (!notFound.empty()) {
        ErrorInfo info = currentError();
        info.message << String::format(" qmOpen search dirs not found: %s",
                                       notFound.join(",").buf());
        setCurrentError(info.code, info.caller, info.message);
    }
    return module;
}

void* qmSym(const String& symbol, ModuleHandle module) {
    clearCurrentError();
    ModuleHandle in = module ? module : ownModule();
    dlerror();
    void* address = in ? dlsym(in, symbol.buf()) : nullptr;
    captureLoaderError("qmSym", address == nullptr, symbol.buf());
    return address;
}

bool qmClose(ModuleHandle module) {
    if (!module || module == ownModule()) return true;
    clearCurrentError();
    dlerror();
    const bool released = dlclose(module) == 0;
    captureLoaderError("qmClose", !released);
    return released;
}

void* qmOwnSym(const String& symbol, ModuleHandle module) {
    void* address = qmSym(symbol, module);
    if (!address) return nullptr;
    link_map* own = nullptr;
    // Only the holder is asked for: naming the nearest symbol as well, as dladdr does, scans the
    // module's whole symbol table, and a library's types look up thousands of entry points.
    dl_find_object found{};
    link_map* holder = _dl_find_object(address, &found) == 0 ? found.dlfo_link_map : nullptr;
    const ModuleHandle in = module ? module : ownModule();
    if (dlinfo(in, RTLD_DI_LINKMAP, &own) == 0 && holder && holder == own) return address;
    const char* where = !holder                               ? "no module"
                        : holder->l_name && holder->l_name[0] ? holder->l_name
                                                              : "the program";
    setCurrentError(
        ENOENT, "qmSym",
        String::format("Symbol %s is not defined in the module but in %s", symbol.buf(), where));
    return nullptr;
}

String exportedSymbolName(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_sname || info.dli_saddr != address)
        return String();
    return String(info.dli_sname);
}

String modulePath(ModuleHandle module) {
    ModuleHandle of = module ? module : ownModule();
    link_map* map = nullptr;
    if (!of || dlinfo(of, RTLD_DI_LINKMAP, &map) != 0 || !map) return String();
    // The program's own entry carries no name.
    if (!map->l_name || !map->l_name[0]) return fs::exePath();
    return Path::canonical(map->l_name);
}

}  // namespace qm::os
