#include <algorithm>
#include <vector>

#include "corelib/file.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/environment.h"
#include "corelib/os/last_error.h"
#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/scene/scene.h"
#include "sdk/svg/svg_icons.h"

// Loading node libraries into a scene: the built-in one, single library files and the user's
// nodes folder, and the listings of the libraries a scene holds.
namespace qm::vessa_sdk::impl {

namespace {

using TextFn = const char* (*)();

// Opens a module by its path; the last-error record then names `caller`.
os::ModuleHandle openModule(const String& path, const char* caller) {
    os::clearCurrentError();
    os::ModuleHandle module = os::qmOpen(path);
    if (module) {
        os::captureCurrentError(caller, false);
    } else {
        const os::ErrorInfo error = os::currentError();
        os::setCurrentError(error.code, caller, error.message);
    }
    return module;
}

// Whether the module at `path` opens and exports vnfText; logs why not.
bool moduleOffersText(const String& path) {
    os::ModuleHandle module = openModule(path, "loadDefs");
    if (!module) {
        logError("Failed to open %s [error: %s]", path.buf(), os::currentErrorMessage().buf());
        return false;
    }
    const bool offers = os::qmOwnSym("vnfText", module) != nullptr;
    if (!offers) logError("Failed to find vnfText() function in %s", path.buf());
    os::qmClose(module);
    return offers;
}

// The definition text a module's vnfText gives, empty (with a log line) when it gives none. The
// module is closed again: the library object opens it for itself.
String moduleText(const String& path) {
    os::ModuleHandle module = openModule(path, "loadDefsInternal");
    if (!module) {
        logError("Failed to open %s [error: %s]", path.buf(), os::currentErrorMessage().buf());
        return String();
    }
    String text;
    if (auto vnfText = reinterpret_cast<TextFn>(os::qmOwnSym("vnfText", module))) {
        const char* raw = vnfText();
        text = raw ? String(raw) : String();
        if (text.isEmpty()) logError("Blank text returned by vnfText() in %s", path.buf());
    } else {
        logError("Failed to find vnfText() function in %s", path.buf());
    }
    os::qmClose(module);
    return text;
}

String fileName(const String& path) {
    return Path::file(path, false, true);
}

}  // namespace

bool Scene::loadDefs(const String& what) {
    const bool verbose = os::getEnv("VESSA_DEBUG_NODE_LOADING") == "1";
    if (what == "load-none") return true;
    if (what == "load-core-nodes-only") return defCount() != 0 || loadDefsInternal(String());
    if (defCount() == 0 && !loadDefsInternal(String())) return false;
    if (!what.isEmpty()) return loadDefsInternal(what);

    String folder;
    if (!fs::getVessaNodesDir(folder, false)) {
        if (verbose) logWarning("No 'nodes' dir found, not loading any 3rd party nodes.");
        return true;
    }
    if (verbose) logInfo("Loading 3rd party nodes from '%s'.", folder.buf());
    StringVector loaded;
    for (const String& path : fs::listFiles(folder, StringVector{".vnf", ".vnl"})) {
        // Libraries are keyed by canonical path, whatever way the folder was named.
        if (m_libs.find(Path::canonical(path))) continue;
        if (verbose) logInfo("Loading 3rd party nodelib: %s", path.buf());
        if (path.endsWith(".vnl", true) && !moduleOffersText(path)) continue;
        if (loadDefsInternal(path)) {
            loaded.push_back(path);
        } else {
            logError("Failed to load node defs from %s", path.buf());
        }
    }
    if (verbose)
        for (const String& path : loaded)
            logInfo("Loaded nodelib: %s (%s)", fileName(path).buf(), path.buf());
    return true;
}

bool Scene::loadDefsInternal(const String& path) {
    RefersTo<interfaces::IScene> keepAlive(this);
    DisableUndoAndEvents silence(this);
    if (!path.isEmpty() && defCount() == 0) {
        logError("You must load default nodes before attempting to load '%s'.", path.buf());
        return false;
    }
    String key = Path::isFile(path, true) ? Path::canonical(path) : path;
    // A library is tried once per scene; asking again answers how that went.
    if (const auto* entry = m_libs.find(key)) return entry->value.loaded;

    String text;  // stays empty for the built-in set, whose text is embedded
    if (key.isEmpty()) {
        key = kBuiltInLibPath;
    } else if (!Path::isFile(key, true)) {
        logError("Nodelib not found: %s.", key.buf());
        return false;
    } else if (key.endsWith(".vnf", true)) {
        File file;
        if (!file.openReadText(key)) {
            logError("Nodelib could not be opened: %s.", key.buf());
            return false;
        }
        text = file.read();
    } else if (key.endsWith(".vnl", true)) {
        text = moduleText(key);
    } else {
        logError("Unsupported nodelib file type (must be %s or %s): %s", ".vnl", ".vnf", key.buf());
        return false;
    }

    LibInfo* lib = nullptr;
    if (!generateLibInfo(text, key, lib)) {
        logError("Failed to load %s.", key.buf());
        return false;
    }
    if (!(lib->isBuiltIn() ? copyBuiltInDefs() : parseDefsText(text, lib))) {
        logError("Failed to parse node defs from %s.", key.buf());
        m_libs.find(key)->value.loaded = false;
        return false;
    }
    bindUnboundDefs(lib);
    return true;
}

bool Scene::generateLibInfo(const String& text, const String& path, LibInfo*& lib) {
    lib = nullptr;
    if (path.isEmpty()) {
        logError("Cannot to generate LibInfo for an empty path.");
        return false;
    }
    if (auto* entry = m_libs.find(path)) {
        lib = entry->value.info.impl();
        return entry->value.loaded;
    }
    auto* created = new LibInfo;  // born with its creator's reference, which the table takes
    SceneLib& entry = m_libs.set(path, SceneLib{created, false});
    created->decRef();
    lib = created;
    entry.loaded = path == kBuiltInLibPath && text.isEmpty() ? created->loadBuiltIn()
                                                             : created->load(path, text);
    if (!entry.loaded && !created->status().isEmpty())
        logError("Nodelib load error: %s", created->status().buf());
    return entry.loaded;
}

// Init is the library's code, which may look definitions up or create nodes, perhaps waiting for
// another thread that does: it runs once the definition lock is let go, in the definitions'
// order, each definition held so that a clear meanwhile cannot free it.
void Scene::bindUnboundDefs(LibInfo* lib) {
    std::vector<RefersTo<Node>> bound;
    {
        std::lock_guard lock(m_defsLock);
        for (Node* definition : m_defs) {
            if (definition->libInfo()) continue;
            lib->bindNodeEntryPoints(definition->type());
            definition->bindEntryPoints(lib);
            if (definition->nodeInitFn()) bound.emplace_back(definition);
        }
    }
    for (RefersTo<Node>& definition : bound) definition->nodeInit();
}

void Scene::fillMissingIcons() {
    std::lock_guard lock(m_defsLock);
    for (Node* definition : m_defs) {
        if (!definition->svgIcon(true).trim().isEmpty()) continue;
        String icon = findSvg(definition->type());
        // The nearest base first: the last of the list.
        const StringVector bases = definition->bases();
        for (uint64 left = bases.size(); icon.isEmpty() && left > 0; --left)
            icon = findSvg(bases[left - 1]);
        if (!icon.isEmpty()) definition->setIcon(icon.removeUtf8Bom());
    }
}

ds::Vector<LibInfo*> Scene::sortedLibs() const {
    LibInfo* builtIn = nullptr;
    ds::Vector<LibInfo*> others;
    m_libs.forEach([&](const auto& entry) {
        // The table holds the reference; the listing hands out the objects themselves.
        auto* lib = const_cast<LibInfo*>(entry.value.info.impl());
        if (entry.key == kBuiltInLibPath) {
            builtIn = lib;
        } else {
            others.push_back(lib);
        }
    });
    std::sort(others.begin(), others.end(), [](const LibInfo* a, const LibInfo* b) {
        return fileName(a->libPath()).compareNoCase(fileName(b->libPath())) < 0;
    });
    if (builtIn) others.insert(0, builtIn);
    return others;
}

StringVector Scene::libIDs() const {
    StringVector ids;
    for (const LibInfo* lib : sortedLibs()) ids.push_back(lib->id());
    return ids;
}

StringVector Scene::libPaths() const {
    StringVector paths;
    for (const LibInfo* lib : sortedLibs()) paths.push_back(lib->libPath());
    return paths;
}

interfaces::ILibInfo* Scene::libInfo(const String& key) const {
    interfaces::ILibInfo* found = nullptr;
    m_libs.forEach([&](const auto& entry) {
        auto* lib = const_cast<LibInfo*>(entry.value.info.impl());
        if (!found && (lib->id() == key || lib->libPath() == key)) found = lib;
    });
    return found;
}

}  // namespace qm::vessa_sdk::impl
