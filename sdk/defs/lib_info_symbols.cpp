#include "sdk/defs/lib_info.h"

namespace qm::vessa_sdk::impl {

void* LibInfo::findSymbol(const String& symbol) const {
    return m_module ? os::qmOwnSym(symbol, m_module) : nullptr;
}

bool LibInfo::bindNodeEntryPoints(const String& type) {
    if (!m_module) return false;
    const auto find = [&](const char* suffix) { return findSymbol(type + suffix); };
    NodeEntryPoints points;
    points.init = reinterpret_cast<NodeInitFn>(find("Init"));
    points.prep = reinterpret_cast<NodePrepFn>(find("Prep"));
    points.eval = reinterpret_cast<NodeEvalFn>(find("Eval"));
    points.modify = reinterpret_cast<NodeModifyFn>(find("Modify"));
    points.changed = reinterpret_cast<NodeChangedFn>(find("Changed"));
    points.free = reinterpret_cast<NodeFreeFn>(find("Free"));
    m_entryPoints.set(type, points);
    return true;
}

}  // namespace qm::vessa_sdk::impl
