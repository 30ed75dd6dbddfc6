/*
 * Finds out which files named by watched nodes changed on disk and marks the nodes dirty. Nodes
 * enter through watchInputPathNodes or nodeAdded, a snapshot keeps the last seen state of their
 * files, watchFiles compares it with the disk, and applyFileChanges hands the collected changes to
 * the nodes. All of this state is guarded by m_lock, and some methods call others while holding
 * it, so the same thread must be able to lock it again.
 */
#include "core/sdk_engine/file_watcher.h"

#include <algorithm>

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

// Gives two spellings of one file the same key; the normalized text stands in when no canonical
// path can be had.
String FileWatcher::identity(const qm::Path& path) {
    const String canonical = path.canonical();
    return canonical.isEmpty() ? path.normalized() : canonical;
}

void FileWatcher::watchFiles(bool force) {
    // Tested before the lock, so a closed gate costs no waiting; force compares regardless.
    if (!force && !m_gates.open()) return;
    std::lock_guard lock(m_lock);
    compare();
}

// The caller holds m_lock.
void FileWatcher::compare() {
    bool changed = false;
    for (Entry& entry : m_snapshot) {
        qm::Path fresh(entry.source, true);
        // A file that appeared or vanished counts as modified, and a path that is no file both
        // times does not. Times are compared for inequality, so a file replaced by an older one is
        // noticed too.
        const bool modified = fresh.isFile() == entry.state.isFile()
                                  ? fresh.isFile() && fresh.mtime() != entry.state.mtime()
                                  : true;
        if (!modified) continue;
        // The entry takes the new state, so an appearance or a disappearance is reported once
        // and a file that comes back after a deletion counts as a change again.
        entry.state = fresh;
        m_changed.push_back(fresh);
        changed = true;
    }
    // Counts passes, not files: three files found changed in one pass add 1.
    if (changed) ++m_changeCount;
}

void FileWatcher::rebuildSnapshot() {
    std::lock_guard lock(m_lock);
    // The new snapshot takes the present file times as its baseline, so changes since the last
    // pass must be collected first or they would be lost.
    if (m_gates.interactive()) compare();
    m_snapshot.clear();
    m_snapshot.reserve(m_nodes.size());
    for (const auto& [place, node] : m_nodes) {
        const String text = node.asPath();
        m_snapshot.push_back({text, qm::Path(text, true)});
    }
    m_stale = false;
}

void FileWatcher::updateSnapshot() {
    std::lock_guard lock(m_lock);
    // Adding or removing nodes just sets m_stale, so a hundred edits cost one rebuild here.
    if (m_stale) rebuildSnapshot();
}

bool FileWatcher::add(const Node& node) {
    // Keyed by the node's implementation, so a second handle to a watched node is refused and uses
    // up no place.
    if (!m_places.try_emplace(node.impl(), m_nextPlace).second) return false;
    m_nodes.emplace(m_nextPlace++, node);
    return true;
}

void FileWatcher::watchInputPathNodes(const NodeVector& nodes) {
    std::lock_guard lock(m_lock);
    for (const Node& node : nodes)
        if (node.isTypeOf("inputPath")) add(node);
    rebuildSnapshot();
}

void FileWatcher::nodeAdded(const Node& node) {
    if (!node.isTypeOf("inputPath")) return;
    std::lock_guard lock(m_lock);
    if (add(node)) m_stale = true;
}

void FileWatcher::nodeRemoved(const Node& node) {
    std::lock_guard lock(m_lock);
    const auto found = m_places.find(node.impl());
    if (found == m_places.end()) return;
    // Must come before the erase from m_places, which invalidates found.
    m_nodes.erase(found->second);
    m_places.erase(found);
    m_stale = true;
}

void FileWatcher::clear() {
    std::lock_guard lock(m_lock);
    m_places.clear();
    m_nodes.clear();
    m_snapshot.clear();
    m_changed.clear();
    m_stale = false;
}

bool FileWatcher::takeFileChange(const String& text) {
    if (!m_gates.open()) return false;
    std::lock_guard lock(m_lock);
    const qm::Path now(text, true);
    const String key = identity(now);
    bool found = false;
    // Runs backwards, so an erase shifts only entries already visited; a size of 3 visits 2, 1, 0.
    // Repeated changes of one file are all removed together.
    for (uint64 k = m_changed.size(); k-- > 0;) {
        if (identity(m_changed[k]) != key) continue;
        m_changed.erase(m_changed.begin() + int64(k));
        found = true;
    }
    // A deletion is consumed but not reported, as there is no file to read.
    return found && now.isFile();
}

int64 FileWatcher::applyFileChanges(vessa::UpdateFlags& flags) {
    std::lock_guard lock(m_lock);
    for (auto& [place, node] : m_nodes) {
        const String text = node.asPath();
        if (!takeFileChange(text)) continue;
        node.setDirty(true);
        if (node.isTypeOf("reference")) {
            flags.set(vessa::UpdateFlag::References);
            flags.set(vessa::UpdateFlag::Geometry);
        }
        logInfo("File changed: %s", text.buf());
    }
    // What no watched node claims any more (its node went) would otherwise wait forever.
    if (m_gates.open()) m_changed.clear();
    return m_changeCount.exchange(0);
}

uint64 FileWatcher::watchedCount() {
    std::lock_guard lock(m_lock);
    return m_nodes.size();
}

// Can differ from watchedCount while the snapshot is stale.
uint64 FileWatcher::snapshotSize() {
    std::lock_guard lock(m_lock);
    return m_snapshot.size();
}

std::vector<String> FileWatcher::snapshotFiles() {
    std::lock_guard lock(m_lock);
    std::vector<String> files;
    for (const Entry& entry : m_snapshot) files.push_back(entry.source);
    return files;
}

uint64 FileWatcher::pendingFiles() {
    std::lock_guard lock(m_lock);
    return m_changed.size();
}

}  // namespace qm::vessa_sdk::impl
