#include <algorithm>
#include <functional>

#include "corelib/hash_map.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/defs/vnf_stages.h"

// The graph of node types and their bases that orders a document's types, bases first.
namespace qm::vessa_sdk::impl {

void VnfTypeGraph::addType(const String& name) {
    if (find(name)) return;
    m_indexByName.set(name, m_records.size());
    m_records.push_back(VnfTypeRecord{name, StringVector(), 0});
}

bool VnfTypeGraph::addBase(const String& type, const String& base) {
    addType(type);
    addType(base);
    VnfTypeRecord* record = find(type);
    if (type == base || record->bases.contains(base, false)) return false;
    record->bases.push_back(base);
    return true;
}

VnfTypeRecord* VnfTypeGraph::find(const String& name) {
    const auto* found = m_indexByName.find(name);
    return found ? &m_records[found->value] : nullptr;
}

// Found by name and then put in record order, which is their order in m_records' storage.
std::vector<VnfTypeRecord*> VnfTypeGraph::recordsNamed(const VnfTypeRecord& record) {
    std::vector<VnfTypeRecord*> named;
    named.reserve(record.bases.size());
    for (const String& base : record.bases)
        if (VnfTypeRecord* found = find(base)) named.push_back(found);
    std::sort(named.begin(), named.end(), std::less<>());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

// Pre-order without repeats. A name met again has had its ancestors listed when it was first
// met (the graph has no cycle once ordered), so it is not walked a second time. Every name in a
// bases list has a record (addBase adds it), so records, not names, are marked as met: a type at
// the end of a long chain meets every ancestor.
StringVector VnfTypeGraph::collectBases(const VnfTypeRecord& record) {
    StringVector names;
    std::vector<bool> met(m_records.size(), false);
    std::vector<const VnfTypeRecord*> pending;
    const auto stackBases = [&](const VnfTypeRecord& from) {
        for (uint64 i = from.bases.size(); i-- > 0;)
            if (const VnfTypeRecord* base = find(from.bases[i])) pending.push_back(base);
    };
    stackBases(record);
    while (!pending.empty()) {
        const VnfTypeRecord* base = pending.back();
        pending.pop_back();
        const uint64 place = uint64(base - m_records.data());
        if (met[place]) continue;
        met[place] = true;
        names.push_back(base->name);
        stackBases(*base);
    }
    return names;
}

bool VnfTypeGraph::dependencyOrder(StringVector& order) {
    struct Frame {
        VnfTypeRecord* record;
        std::vector<VnfTypeRecord*> dependencies;
        size_t next;
    };
    bool cycle = false;
    for (VnfTypeRecord& start : m_records) {
        if (cycle) break;
        if (start.state != 0) continue;
        start.state = 1;
        std::vector<Frame> stack{{&start, recordsNamed(start), 0}};
        while (!stack.empty() && !cycle) {
            Frame& top = stack.back();
            if (top.next == top.dependencies.size()) {
                top.record->state = 2;
                order.push_back(top.record->name);
                stack.pop_back();
                continue;
            }
            VnfTypeRecord* dependency = top.dependencies[top.next++];
            if (dependency->state == 1) {
                cycle = true;
            } else if (dependency->state == 0) {
                dependency->state = 1;
                stack.push_back({dependency, recordsNamed(*dependency), 0});
            }
        }
    }
    for (VnfTypeRecord& record : m_records) record.state = 0;
    return !cycle;
}

bool readVnfBases(interfaces::IScene* scene, VnfTypeGraph& graph, const VnfJson& root,
                  const StringVector& documentTypes) {
    const StringVector sceneTypes = scene->nodeTypes();
    // Every base is checked against both lists: a set of their names answers at once.
    ds::HashMap<String, bool> known;
    for (const StringVector* names : {&sceneTypes, &documentTypes})
        for (const String& type : *names) known.set(type, true);
    for (const String& type : sceneTypes)
        if (const interfaces::INode* def = scene->findDef(type))
            for (const String& base : def->bases()) graph.addBase(type, base);

    for (const String& type : documentTypes) {
        const VnfJson& body = root.at(type.buf());
        // Without "bases" a type derives from "node", which itself derives from nothing.
        const VnfJson implied = type == "node" ? VnfJson::array() : VnfJson::array({"node"});
        const auto found = body.find("bases");
        const bool given = found != body.end() && !found->is_null();
        const VnfJson& bases = given ? *found : implied;
        if (!bases.is_array())
            return vnfError(String::format("expected array for bases element, found %s",
                                           jsonKind(bases).buf()));
        for (const VnfJson& element : bases) {
            if (!element.is_string())
                return vnfError(String::format("expected string for bases child-element, found %s",
                                               jsonKind(element).buf()));
            const String base = jsonText(element);
            if (base.isEmpty()) continue;
            if (base == type)
                return vnfError(
                    String::format("type '%s' cannot have itself as a base", type.buf()));
            if (!known.find(base))
                return vnfError(String::format("unknown base node type '%s'", base.buf()));
            if (!graph.addBase(type, base))
                return vnfError(
                    String::format("node base '%s' specified more than once", base.buf()));
        }
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
