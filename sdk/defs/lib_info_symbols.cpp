#include <mutex>

#include "sdk/defs/lib_info.h"

namespace qm::vessa_sdk::impl {

namespace {

// The built-in set's entry points by type. Its module's exports never change and every scene
// binds every built-in type, so each is looked up once per process; never destroyed, so that a
// scene released late still finds it.
struct BuiltInEntryPoints {
    std::mutex mutex;
    ds::HashMap<String, NodeEntryPoints> byType;
};

BuiltInEntryPoints& builtInEntryPoints() {
    static BuiltInEntryPoints& table = *new BuiltInEntryPoints;
    return table;
}

NodeEntryPoints lookUpEntryPoints(const LibInfo& lib, const String& type) {
    const auto find = [&](const char* suffix) { return lib.findSymbol(type + suffix); };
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
    const auto* known = builtIn.byType.find(type);
    m_entryPoints.set(
        type, known ? known->value : builtIn.byType.set(type, lookUpEntryPoints(*this, type)));
    return true;
}

}  // namespace qm::vessa_sdk::impl
