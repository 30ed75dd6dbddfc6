#include <memory>
#include <mutex>
#include <string>

#include "corelib/os/module_exports.h"
#include "sdk/defs/lib_info.h"

namespace qm::vessa_sdk::impl {

namespace {

// The built-in set's entry points by type. Its module's exports never change and every scene
// binds every built-in type, so each is looked up once per process; never destroyed, so that a
// scene released late still finds it. The module's own names are read once, so that the
// loader is asked only for names it holds: most types lack most of the six functions, and a
// failed lookup searches every module in scope.
struct BuiltInEntryPoints {
    std::mutex mutex;
    ds::HashMap<String, NodeEntryPoints> byType;
    std::unique_ptr<os::ModuleExports> exports;
};

BuiltInEntryPoints& builtInEntryPoints() {
    static BuiltInEntryPoints& table = *new BuiltInEntryPoints;
    return table;
}

// `exports`, when given, tells every name the module defines; no other name is asked for.
NodeEntryPoints lookUpEntryPoints(const LibInfo& lib, const String& type,
                                  const os::ModuleExports* exports = nullptr) {
    // The name is put together in one reused buffer: most are only asked of the exports, and
    // a text of its own is made for those the module defines.
    std::string name(type.buf(), type.len());
    const auto find = [&](const char* suffix) -> void* {
        name.resize(type.len());
        name += suffix;
        if (exports && !exports->defines(name.c_str())) return nullptr;
        return lib.findSymbol(String(name.c_str(), name.size()));
    };
    NodeEntryPoints points;
    points.init = reinterpret_cast<NodeInitFn>(find("Init"));
    points.prep = reinterpret_cast<NodePrepFn>(find("Prep"));
    points.eval = reinterpret_cast<NodeEvalFn>(find("Eval"));
    points.modify = reinterpret_cast<NodeModifyFn>(find("Modify"));
    points.changed = reinterpret_cast<NodeChangedFn>(find("Changed"));
    points.free = reinterpret_cast<NodeFreeFn>(find("Free"));
    return points;
}

}  // namespace

void* LibInfo::findSymbol(const String& symbol) const {
    return m_module ? os::qmOwnSym(symbol, m_module) : nullptr;
}

bool LibInfo::bindNodeEntryPoints(const String& type) {
    if (!m_module) return false;
    if (!isBuiltIn()) {
        m_entryPoints.set(type, lookUpEntryPoints(*this, type));
        return true;
    }
    BuiltInEntryPoints& builtIn = builtInEntryPoints();
    const std::lock_guard lock(builtIn.mutex);
    // The built-in module stays loaded for the process.
    if (!builtIn.exports) builtIn.exports = std::make_unique<os::ModuleExports>(m_module);
    const auto* known = builtIn.byType.find(type);
    const os::ModuleExports* exports =
        builtIn.exports->readable() ? builtIn.exports.get() : nullptr;
    m_entryPoints.set(
        type,
        known ? known->value : builtIn.byType.set(type, lookUpEntryPoints(*this, type, exports)));
    return true;
}

}  // namespace qm::vessa_sdk::impl
