/*
 * Searches the "children" lists below a root transform and keeps a path for each wanted node it
 * reaches. The whole search runs in the constructor, so the list does not follow later scene
 * changes. `walk` recurses only through transforms, extending a clone of the path for each child,
 * and `keep` adds the matches. Hidden paths are removed afterwards, and the lookups and the
 * `first`/`next` cursor work on what remains.
 */
#include "sdk/model/path_iterator.h"

#include <atomic>

#include "corelib/log.h"
#include "sdk/model/hierarchy_reads.h"

namespace qm::vessa_sdk::impl {

using namespace hierarchy;

namespace {

std::atomic<int32> g_livePathIterators{0};

}  // namespace

PathIterator::PathIterator(interfaces::INode* root, interfaces::INode* target, bool visibleOnly,
                           bool firstOnly)
    : m_target(target), m_firstOnly(firstOnly) {
    incRef();
    g_livePathIterators.fetch_add(1);
    // A null target must find nothing. Without this test `isWanted` would fall back to the empty
    // type list and accept every node.
    if (target) enumerate(root, visibleOnly);
}

PathIterator::PathIterator(interfaces::INode* root, const StringVector& types, bool visibleOnly,
                           bool firstOnly)
    : m_types(types), m_firstOnly(firstOnly) {
    incRef();
    g_livePathIterators.fetch_add(1);
    enumerate(root, visibleOnly);
}

PathIterator::~PathIterator() {
    for (Path* path : m_paths) path->decRef();
    g_livePathIterators.fetch_sub(1);
}

void PathIterator::enumerate(interfaces::INode* root, bool visibleOnly) {
    if (!isXform(root)) return;
    Path* start = new Path();
    start->push(root);
    walk(root, *start);
    // Only clones of the starting path are ever kept, so it is released here, and the root alone
    // is never a result.
    start->decRef();
    if (!visibleOnly) return;
    ds::Vector<Path*> shown;
    for (Path* path : m_paths) {
        if (path->visible())
            shown.push_back(path);
        else
            path->decRef();
    }
    m_paths = std::move(shown);
}

bool PathIterator::isWanted(interfaces::INode* node) const {
    if (m_target) return node == m_target;
    return m_types.empty() || node->isTypeOf(m_types);
}

bool PathIterator::keep(Path* path) {
    path->incRef();
    m_paths.push_back(path);
    return m_firstOnly;
}

bool PathIterator::walk(interfaces::INode* node, const Path& path) {
    Input* children = childListOf(node);
    if (!children) return false;
    for (uint64 i = 0; i < children->inputCount(); ++i) {
        interfaces::INode* child = nodeHeldBy(elementOf(children, i));
        if (!child) continue;
        // A "children" chain back to a node on this path would never end.
        if (path.contains(child)) {
            logWarning("Node '%s' lists its own ancestor '%s' among its children; skipped.",
                       node->id().buf(), child->id().buf());
            continue;
        }
        // Skips children that can neither match nor lead further, before paying for a clone.
        if (!isWanted(child) && !isXform(child)) continue;
        Path* longer = path.clone();
        longer->push(child);
        // Keeping comes before descending, which puts a matching transform ahead of the paths that
        // continue it.
        bool done = isWanted(child) && keep(longer);
        if (!done && isXform(child)) done = walk(child, *longer);
        // Drops the reference from `clone`; a kept path lives on through the one taken in `keep`.
        // This must come before the early return, or the path would leak.
        longer->decRef();
        if (done) return true;
    }
    return false;
}

// Compares addresses: another Path object with the same nodes does not count as contained.
bool PathIterator::contains(interfaces::IPath* path) const {
    for (Path* listed : m_paths)
        if (listed == path) return true;
    return false;
}

bool PathIterator::contains(interfaces::INode* node) const {
    if (!node) return false;
    for (Path* listed : m_paths)
        if (listed->contains(node)) return true;
    return false;
}

interfaces::IPath* PathIterator::first() {
    if (m_paths.empty()) return nullptr;
    m_position = 0;
    return m_paths[0];
}

// Works without a call to `first`, as the position starts at -1. After the last path it returns
// null once and resets, so the next call starts over. The returned path gains no reference.
interfaces::IPath* PathIterator::next() {
    ++m_position;
    if (m_position >= static_cast<int64>(m_paths.size())) {
        m_position = -1;
        return nullptr;
    }
    return m_paths[m_position];
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_pathiteratorInstanceCount() {
    return qm::vessa_sdk::impl::g_livePathIterators.load();
}
