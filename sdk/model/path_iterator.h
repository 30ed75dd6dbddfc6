#pragma once

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/model/path.h"

namespace qm::vessa_sdk::impl {

// The instance paths below a root transform, found once at construction in depth-first
// pre-order (a path before the paths that continue it), one reference each. Born with one
// reference for the caller.
class PathIterator : public RefCounted, public interfaces::IPathIterator {
public:
    // Every path from `root` that ends at `target` (the very node).
    PathIterator(interfaces::INode* root, interfaces::INode* target, bool visibleOnly,
                 bool firstOnly);
    // Every path from `root` whose leaf is of one of `types` (any node for an empty list).
    PathIterator(interfaces::INode* root, const StringVector& types, bool visibleOnly,
                 bool firstOnly);
    PathIterator(const PathIterator&) = delete;
    PathIterator& operator=(const PathIterator&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    uint64 count() const override { return m_paths.size(); }
    bool contains(interfaces::IPath* path) const override;
    bool contains(interfaces::INode* node) const override;
    interfaces::IPath* first() override;
    interfaces::IPath* next() override;

    // The paths in order, for the node queries; still owned by the iterator.
    const ds::Vector<Path*>& paths() const { return m_paths; }

private:
    ~PathIterator() override;

    void enumerate(interfaces::INode* root, bool visibleOnly);
    // Appends the paths through the children of `node`, which ends `path`; true once a
    // first-only search has its path.
    bool walk(interfaces::INode* node, const Path& path);
    bool isWanted(interfaces::INode* node) const;
    // Keeps `path` (taking a reference); true when the search is over.
    bool keep(Path* path);

    interfaces::INode* m_target = nullptr;  // not counted; null when searching by type
    StringVector m_types;
    bool m_firstOnly = false;
    ds::Vector<Path*> m_paths;  // one reference each
    int64 m_position = -1;
};

}  // namespace qm::vessa_sdk::impl

// The number of path iterators constructed and not yet destroyed.
QM_C_API qm::int64 impl_pathiteratorInstanceCount();
