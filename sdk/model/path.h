#pragma once

#include <functional>
#include <mutex>

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

// One instance path: the nodes from a root transform down to a leaf, one reference each, with
// the motion steps of its transforms cached for `transform`. Born with one reference.
class Path : public RefCounted, public interfaces::IPath {
public:
    Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    String path() const override { return m_text; }
    uint64 hash() const override { return m_text.hash(); }
    // Whether a node below the root has changed since it was last cleaned.
    bool dirty() const override;
    interfaces::INodeIterator* nodes() const override;
    uint64 count() const override { return m_nodes.size(); }
    bool contains(interfaces::INode* node) const override;
    interfaces::INode* root() const override;
    interfaces::INode* leaf() const override;
    interfaces::INode* parent(uint64 index) const override;
    // Leaf x ... x root, each transform at `time`; rebuilds the step cache when it is stale.
    // Safe from several threads at once: instances of one path are refreshed in parallel.
    math::Mat4 transform(double time, uint64 instance) const override;
    // The deepest transform that says "hidden" or "visible" decides; visible when none does.
    bool visible() const override;
    // The deepest transform above the leaf that assigns one; null when none does.
    interfaces::INode* material() const override;
    interfaces::INode* subdivision() const override;

    // Appends `node` (taking a reference) and renames the path.
    void push(interfaces::INode* node);
    // A new path with one reference: the same nodes (one more reference each), steps and text.
    Path* clone() const;
    // The world matrix of every instance of the path's instancers, from the first motion step
    // of each transform; empty without an instancer.
    ds::Vector<math::Mat4> instanceTransforms() const;
    // The same matrices handed to `visit` in list order, without building the list.
    void forEachInstanceTransform(
        const std::function<void(uint64 index, const math::Mat4& world)>& visit) const;
    // How many matrices instanceTransforms gives; all ones when the count overflows.
    uint64 instanceCount() const;

private:
    struct MotionStep {
        double time = 0.0;
        math::Mat4 matrix;
    };
    using MotionSteps = ds::Vector<MotionStep>;

    ~Path() override;

    void refreshSteps() const;
    // Position of the last "instancer" node; the node count when there is none.
    uint64 lastInstancer() const;
    // Folds one node into the world above and the element list built so far.
    void applyNode(interfaces::INode* node, math::Mat4& above,
                   ds::Vector<math::Mat4>& instances) const;
    // The node's assignment of a node of `kind` through its input of that name (warned about
    // when missing or of another type), or null.
    interfaces::INode* assignment(const char* kind) const;

    NodeList m_nodes;  // root first, one reference each
    // One entry per node, in path order: the motion steps of a transform, none for other nodes.
    mutable ds::Vector<MotionSteps> m_steps;
    mutable std::mutex m_stepsLock;  // guards m_steps, filled lazily by const readers
    String m_text;
};

}  // namespace qm::vessa_sdk::impl

// The number of instance paths constructed or cloned and not yet destroyed.
QM_C_API qm::int64 impl_pathInstanceCount();
