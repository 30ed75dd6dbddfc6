#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/world/update_flags.h"
#include "corelib/path.h"
#include "corelib/string.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

// Notices edits, made in other programs, of the files an interactive render reads: the files of
// the scene's "inputPath" nodes. A periodic check compares each file with a snapshot; what
// changed waits here until the merge marks the nodes of those files dirty.
//
// Files are told apart by their canonical paths, compared exactly: on this system "A.png" and
// "a.png" are two files.
//
// A node the host adds or removes changes only the list of watched nodes: the snapshot, which
// reads the state of every file, catches up at the next merge (or rebuild), so that creating or
// removing many nodes costs time in their number, not its square.
class FileWatcher {
public:
    struct Gates {
        // Whether an unforced check may run: rendering, not paused, watcher on, interactive.
        std::function<bool()> open;
        std::function<bool()> interactive;
    };

    explicit FileWatcher(Gates gates) : m_gates(std::move(gates)) {}
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // One comparison of every file with the snapshot; `force` runs it even with the gate shut.
    void watchFiles(bool force);
    // Records what changed since the last check, then makes the snapshot match the nodes.
    void rebuildSnapshot();
    // Rebuilds the snapshot when watched nodes came or went since it was built.
    void updateSnapshot();
    // Watches the "inputPath" nodes of `nodes` not watched yet, and rebuilds the snapshot.
    void watchInputPathNodes(const NodeVector& nodes);
    // A node of the host's scene came or went: watched from the next snapshot on, or no more.
    void nodeAdded(const Node& node);
    void nodeRemoved(const Node& node);
    void clear();
    // Whether the file was recorded as changed and is a file now; its records go either way.
    bool takeFileChange(const String& text);
    // Marks the nodes of changed files dirty (a reference's also sets the references and geometry
    // flags); answers the number of checks that found changes since the last call and resets it.
    int64 applyFileChanges(vessa::UpdateFlags& flags);

    int64 changeCount() const { return m_changeCount.load(); }
    uint64 watchedCount();
    uint64 snapshotSize();
    // The path texts of the snapshot, in order.
    std::vector<String> snapshotFiles();
    uint64 pendingFiles();

private:
    struct Entry {
        String source;
        qm::Path state;
    };
    static String identity(const qm::Path& path);
    // Adds the "inputPath" node unless it is watched already; true when added.
    bool add(const Node& node);
    // The comparison of watchFiles, under the lock.
    void compare();

    Gates m_gates;
    // Recursive: applying the changes takes them one by one.
    std::recursive_mutex m_lock;
    // The watched nodes by identity, each with its place in the order they came.
    std::unordered_map<const interfaces::INode*, uint64> m_places;
    std::map<uint64, Node> m_nodes;
    uint64 m_nextPlace = 0;
    // Nodes came or went since the snapshot was built.
    bool m_stale = false;
    std::vector<Entry> m_snapshot;
    std::vector<qm::Path> m_changed;
    std::atomic<int64> m_changeCount{0};
};

}  // namespace qm::vessa_sdk::impl
