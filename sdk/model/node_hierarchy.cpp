#include <algorithm>
#include <unordered_set>

#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/node_iterator.h"
#include "sdk/model/path_iterator.h"
#include "sdk/model/scene_reactions.h"

// File-path nodes, the transform hierarchy and the node's queries for instance paths.
namespace qm::vessa_sdk::impl {

using namespace hierarchy;

namespace {

// Depth first through "children" lists in element order, each node listed once at its first
// occurrence; `depth` counts the lists entered, up to `maxDepth` (all for a negative one). The
// walk keeps its own stack of the transforms being entered, so a chain of "children" that leads
// back to one of them ends there, and no depth of hierarchy exhausts the thread's stack.
void collectChildren(interfaces::INode* root, Input* rootChildren, int64 maxDepth, NodeList& list) {
    struct Frame {
        interfaces::INode* owner;
        Input* children;
        uint64 next;
    };
    std::unordered_set<interfaces::INode*> listed;
    std::unordered_set<interfaces::INode*> entered{root};
    ds::Vector<Frame> stack;
    const auto enter = [&](interfaces::INode* owner, Input* children) {
        const int64 depth = static_cast<int64>(stack.size());
        if (maxDepth >= 0 && maxDepth < depth) return false;
        if (!children || children->name().compareNoCase("children") != 0) return false;
        stack.push_back(Frame{owner, children, 0});
        return true;
    };
    enter(root, rootChildren);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children->inputCount()) {
            entered.erase(top.owner);
            stack.pop_back();
            continue;
        }
        interfaces::INode* owner = top.owner;
        interfaces::INode* child = nodeHeldBy(elementOf(top.children, top.next++));
        if (!child) continue;
        if (listed.insert(child).second) list.push_back(child);
        Input* grandChildren = isXform(child) ? inputOf(child, "children", AttrType_Null) : nullptr;
        if (!grandChildren) continue;
        if (entered.count(child)) {
            logWarning("Node '%s' lists its own ancestor '%s' among its children; skipped.",
                       owner->id().buf(), child->id().buf());
            continue;
        }
        if (enter(child, grandChildren)) entered.insert(child);
    }
}

// Put in front of a non-empty extension that lacks it.
String dotted(const String& ext) {
    return ext.isEmpty() || ext.startsWith(".") ? ext : String(".") + ext;
}

// What a path node shows: its file name with extension, nothing without a file.
String displayedFile(const String& file, const String& ext) {
    return file.isEmpty() ? String() : file + ext;
}

}  // namespace

// ---- File-path nodes ----

bool Node::isPath() const {
    return hasInput("dir", AttrType_String) && hasInput("file", AttrType_String) &&
           hasInput("ext", AttrType_String);
}

String Node::asPath() const {
    if (!isPath()) {
        logError("Cannot read node '%s' as a path.", m_name.buf());
        return String();
    }
    String dir, file, ext;
    if (!inputByName("dir")->asString(dir, true, nullptr) ||
        !inputByName("file")->asString(file, true, nullptr) ||
        !inputByName("ext")->asString(ext, true, nullptr) || file.isEmpty())
        return String();
    return qm::Path::join(dir, file + dotted(ext));
}

bool Node::setPath(const String& path) {
    const qm::Path parts(path, true);
    return setPath(parts.dir(), parts.file(false), parts.ext(true));
}

bool Node::setPath(const String& dir, const String& file, const String& ext) {
    if (!isPath()) return false;
    const String newExt = file.isEmpty() ? String() : dotted(ext);
    Input* inputs[3] = {inputByName("dir"), inputByName("file"), inputByName("ext")};
    const String wanted[3] = {dir, file, newExt};
    String current[3];
    bool same = true;
    for (int i = 0; i < 3; ++i) {
        inputs[i]->asString(current[i], false, nullptr);
        same = same && current[i] == wanted[i];
    }
    if (same) return true;

    if (m_scene) {
        m_scene->pushUndoGroup();
        m_scene->pushEventGroup();
    }
    bool result = true;
    for (int i = 0; i < 3 && result; ++i) result = inputs[i]->setString(wanted[i]);
    if (m_scene) {
        m_scene->popEventGroup();
        const String name = label("auto");
        m_scene->popUndoGroup(
            String::format("%s = %s", name.buf(), displayedFile(file, newExt).buf()),
            String::format("%s = %s", name.buf(), displayedFile(current[1], current[2]).buf()));
    }
    return result;
}

// ---- The transform hierarchy ----

interfaces::INodeIterator* Node::children(int64 depth) {
    NodeList list;
    if (isTypeOf("xform") && hasInput("children", AttrType_Null))
        collectChildren(this, inputByName("children"), depth, list);
    return NodeIterator::overList(list, false, false);
}

int64 Node::indexIn(interfaces::INode* parent) const {
    if (!parent) return -5;
    if (parent == this) return -6;
    Input* children = inputOf(parent, "children", AttrType_Null);
    if (!children) return -4;
    if (!children->isArray(AttrType_Null)) return -3;
    if (!children->isArray(AttrType_Node)) return -2;
    if (children->inputCount() == 0) return -1;
    // Only an element that holds this node can be its place. When fewer inputs refer to this node
    // than the parent has children, they tell a node that is no child, so that parenting into a
    // wide parent does not grow with its width.
    if (m_referrers.size() < children->inputCount() &&
        std::none_of(m_referrers.begin(), m_referrers.end(),
                     [children](const Input* held) { return held->parentInput() == children; }))
        return -1;
    for (uint64 i = 0; i < children->inputCount(); ++i)
        if (nodeHeldBy(elementOf(children, i)) == this) return static_cast<int64>(i);
    return -1;
}

bool Node::parentTo(interfaces::INode* parent) {
    if (indexIn(parent) != -1) return false;
    interfaces::IInput* element = inputOf(parent, "children", AttrType_Array)->appendElement();
    return element && element->setNode(this);
}

bool Node::unparentFrom(interfaces::INode* parent) {
    const int64 index = indexIn(parent);
    if (index < 0) return false;
    Input* element = elementOf(inputOf(parent, "children", AttrType_Array), index);
    return element && element->setNode(nullptr);
}

// ---- Instance paths ----

interfaces::IPathIterator* Node::paths(const String& type, bool visibleOnly) {
    return paths(type.isEmpty() ? StringVector() : StringVector{type}, visibleOnly);
}

interfaces::IPathIterator* Node::paths(const StringVector& types, bool visibleOnly) {
    return new PathIterator(this, types, visibleOnly, false);
}

interfaces::IPathIterator* Node::pathsTo(interfaces::INode* target, bool visibleOnly) {
    return target ? new PathIterator(this, target, visibleOnly, false) : nullptr;
}

interfaces::IPathIterator* Node::pathsTo(const String& targetName, bool visibleOnly) {
    return m_scene ? pathsTo(m_scene->findNode(targetName), visibleOnly) : nullptr;
}

interfaces::IPath* Node::firstPathTo(interfaces::INode* target, bool visibleOnly) {
    if (!target) return nullptr;
    auto* found = new PathIterator(this, target, visibleOnly, true);
    interfaces::IPath* first = found->first();
    if (first) first->incRef();
    found->decRef();
    return first;
}

interfaces::IPath* Node::firstPathTo(const String& targetName, bool visibleOnly) {
    return m_scene ? firstPathTo(m_scene->findNode(targetName), visibleOnly) : nullptr;
}

}  // namespace qm::vessa_sdk::impl
