/*
 * Holds a chain of nodes from root to leaf and works out what the chain implies: world matrices,
 * visibility and assigned nodes. Matrices are composed with the child on the left, so walking from
 * the root multiplies each new matrix in front of the product so far. `transform` answers for one
 * time and one instance and goes through the cached motion steps under a lock. The instance list
 * functions read the first motion step straight from the inputs, bypassing that cache.
 * `instanceCount`, `applyNode` and `forEachInstanceTransform` must agree on how nested instancers
 * multiply, since callers rely on matching counts and order.
 */
#include "sdk/model/path.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "corelib/log.h"
#include "nodes/xform_math.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/node_iterator.h"

namespace qm::vessa_sdk::impl {

using namespace hierarchy;

namespace {

std::atomic<int32> g_livePaths{0};

// Passed as the instance to `transform`, this leaves every instancer's matrices out of the
// product.
constexpr uint64 kNoInstance = ~uint64(0);
// Rotations this close to each other blend linearly: the sine below would divide by ~0.
constexpr double kParallelQuats = 0.99999;

const math::Mat4 kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

double readTime(Input* step) {
    double time = 0.0;
    Input* member = memberOf(step, "time", AttrType_Null);
    if (!member || !member->asReal(time, true, nullptr)) return 0.0;
    return time;
}

// Returns the identity constant on failure, not `matrix`, so nothing a failed read may have
// written gets through.
math::Mat4 readMatrix(Input* step) {
    math::Mat4 matrix = kIdentity;
    Input* member = memberOf(step, "xform", AttrType_Null);
    if (!member || !member->asMat4(matrix, true, nullptr)) return kIdentity;
    return matrix;
}

// The "instances" of a step as 4x4 float matrices, 64 bytes each; a buffer of another element
// type is taken as consecutive matrices. Where they lie is worked out once: an instancer reads
// a million of them per pass.
class InstanceMatrices {
public:
    // Stays at a count of 0 when the member is missing, unreadable or has no data, and `at` then
    // gives the identity for every index. It keeps a bare address into the buffer, not a copy, so
    // use it within one pass and do not store it.
    explicit InstanceMatrices(Input* step) {
        BufRef buffer;
        Input* member = memberOf(step, "instances", AttrType_Buffer);
        if (!member || !member->asBuffer(buffer, true, nullptr) || !buffer.ptr) return;
        const bool typed = buffer.type == DataType::Mat4f;
        // For other element types the whole bytes are divided by 64 and a remainder is dropped: 32
        // elements of 4 bytes are 128 bytes, hence 2 matrices.
        m_count = typed ? buffer.count : buffer.count * buffer.typeSize() / sizeof(math::Mat4f);
        m_first = static_cast<const char*>(buffer.ptr) + buffer.offset;
        m_stride = typed ? buffer.effectiveStride() : sizeof(math::Mat4f);
    }

    uint64 count() const { return m_count; }

    // Matrix k, or the identity past the end.
    math::Mat4 at(uint64 k) const {
        if (k >= m_count) return kIdentity;
        math::Mat4f single;
        // Copied bytewise because the offset and stride need not leave the matrix aligned for
        // direct access; the floats are then widened one by one.
        std::memcpy(&single, m_first + k * m_stride, sizeof single);
        math::Mat4 matrix;
        for (int i = 0; i < 16; ++i) matrix.m[i] = single.m[i];
        return matrix;
    }

private:
    uint64 m_count = 0;
    const char* m_first = nullptr;
    uint64 m_stride = 0;
};

Input* stepsOf(interfaces::INode* node) {
    return inputOf(node, "steps", AttrType_Array);
}

// A blends into B with weight w: translation and scale linearly, the rotation along the arc
// between the two quaternions, rebuilt into a matrix.
math::Mat4 blend(const math::Mat4& a, const math::Mat4& b, double w) {
    const math::Xform xa = math::toXform(a);
    const math::Xform xb = math::toXform(b);
    const auto mix = [w](const math::Vec3& p, const math::Vec3& q) {
        return math::Vec3((1 - w) * p.x + w * q.x, (1 - w) * p.y + w * q.y,
                          (1 - w) * p.z + w * q.z);
    };
    const math::Quat& q0 = xa.rotation;
    const math::Quat& q1 = xb.rotation;
    const double d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    double s0 = 1 - w, s1 = w;
    // Arc weights: for d = 0 and w = 0.5, theta is pi/2 and both weights are sin(pi/4) / 1, about
    // 0.707, where linear weights would be 0.5 each.
    if (!(std::fabs(d) >= kParallelQuats)) {
        const double theta = std::acos(d);
        s0 = std::sin((1 - w) * theta) / std::sin(theta);
        s1 = std::sin(w * theta) / std::sin(theta);
    }
    if (!(d >= 0)) s1 = -s1;
    math::Quat q(s0 * q0.x + s1 * q1.x, s0 * q0.y + s1 * q1.y, s0 * q0.z + s1 * q1.z,
                 s0 * q0.w + s1 * q1.w);
    // Linear weights cut the chord and give a quaternion shorter than 1, so it is brought back to
    // unit length before it becomes a matrix.
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = math::Quat(q.x / length, q.y / length, q.z / length, q.w / length);
    return math::toMat4(
        math::Xform(mix(xa.translation, xb.translation), q, mix(xa.scale, xb.scale)));
}

// The matrix of a list of motion steps at `time`: the one step's whatever its time; otherwise
// the pair around the time, blended; a time outside the steps takes the nearest end.
template <class Steps>
math::Mat4 matrixAt(const Steps& steps, double time) {
    // `steps` must not be empty, since the first element is read without a check; `transform`
    // tests for that before calling.
    if (steps.size() == 1) return steps[0].matrix;
    const typename Steps::value_type* lo = nullptr;
    const typename Steps::value_type* hi = nullptr;
    // With steps at 0 and 1 and time 0.25, the first sets `lo`, the second sets `hi`, and the
    // weight is 0.25 / 1. A step exactly at the time sets both pointers and is returned unblended,
    // which also avoids dividing by zero.
    for (const auto& step : steps) {
        if (step.time <= time) lo = &step;
        if (step.time >= time) hi = &step;
        if (!lo || !hi) continue;
        if (lo == hi || hi->time == lo->time) return lo->matrix;
        return blend(lo->matrix, hi->matrix, (time - lo->time) / (hi->time - lo->time));
    }
    // Reached when one side was never found. Past the end `lo` is the last step; before the start
    // `lo` is null and the first step answers.
    return lo ? lo->matrix : steps[0].matrix;
}

}  // namespace

Path::Path() {
    incRef();
    g_livePaths.fetch_add(1);
}

Path::~Path() {
    for (interfaces::INode* node : m_nodes) node->decRef();
    g_livePaths.fetch_sub(1);
}

// The text grows as "a|b|c" from the node ids. The cached steps are left alone: they are now one
// entry short of the nodes, and that makes `refreshSteps` rebuild them.
void Path::push(interfaces::INode* node) {
    if (!node) return;
    node->incRef();
    m_nodes.push_back(node);
    m_text = m_nodes.size() == 1 ? node->id() : m_text + "|" + node->id();
}

Path* Path::clone() const {
    auto* copy = new Path();
    // The list holds plain pointers, so each node's reference for the copy is taken by hand,
    // matching the decRef in the destructor.
    for (interfaces::INode* node : m_nodes) node->incRef();
    copy->m_nodes = m_nodes;
    {
        // Another thread may be refilling the steps inside `transform`; the nodes and text are not
        // touched there and need no lock.
        std::lock_guard<std::mutex> lock(m_stepsLock);
        copy->m_steps = m_steps;
    }
    copy->m_text = m_text;
    return copy;
}

bool Path::dirty() const {
    for (uint64 i = 1; i < m_nodes.size(); ++i)
        if (m_nodes[i]->dirty(false)) return true;
    return false;
}

interfaces::INodeIterator* Path::nodes() const {
    return NodeIterator::overList(m_nodes, false, false);
}

bool Path::contains(interfaces::INode* node) const {
    return node && m_nodes.contains(node);
}

interfaces::INode* Path::root() const {
    return m_nodes.empty() ? nullptr : m_nodes[0];
}

interfaces::INode* Path::leaf() const {
    return m_nodes.empty() ? nullptr : m_nodes[m_nodes.size() - 1];
}

interfaces::INode* Path::parent(uint64 index) const {
    // The first test keeps the unsigned subtraction from wrapping. With three nodes, index 0 gives
    // the middle one, index 1 the root, and index 2 null.
    if (index >= m_nodes.size() || m_nodes.size() - index < 2) return nullptr;
    return m_nodes[m_nodes.size() - 2 - index];
}

// ---- World transform ----

void Path::refreshSteps() const {
    // The caller must hold `m_stepsLock`. The size test catches both a cache never filled and
    // nodes pushed since.
    if (m_steps.size() == m_nodes.size() && !dirty()) return;
    m_steps.clear();
    for (interfaces::INode* node : m_nodes) {
        MotionSteps steps;
        if (Input* list = isXform(node) ? stepsOf(node) : nullptr)
            for (uint64 i = 0; i < list->inputCount(); ++i) {
                Input* step = elementOf(list, i);
                steps.push_back(MotionStep{readTime(step), readMatrix(step)});
            }
        // Pushed for every node, even with no steps, so that `m_steps[i]` belongs to `m_nodes[i]`.
        m_steps.push_back(std::move(steps));
    }
}

math::Mat4 Path::transform(double time, uint64 instance) const {
    using math::operator*;
    math::Mat4 world = kIdentity;
    if (m_nodes.empty()) return world;
    // Held for the whole product: another thread may refill the cache while this one reads it.
    std::lock_guard<std::mutex> lock(m_stepsLock);
    refreshSteps();
    for (uint64 i = 0; i < m_nodes.size(); ++i) {
        if (!m_steps[i].empty()) world = matrixAt(m_steps[i], time) * world;
        if (instance == kNoInstance || !m_nodes[i]->isTypeOf("instancer")) continue;
        // The instance sits between the instancer's own matrix and the transforms below it.
        MotionSteps instanceSteps;
        if (Input* list = stepsOf(m_nodes[i]))
            for (uint64 s = 0; s < list->inputCount(); ++s) {
                Input* step = elementOf(list, s);
                // Instance matrices are read afresh on each call, not cached. An index past the
                // end contributes the identity.
                instanceSteps.push_back(
                    MotionStep{readTime(step), InstanceMatrices(step).at(instance)});
            }
        if (!instanceSteps.empty()) world = matrixAt(instanceSteps, time) * world;
    }
    return world;
}

uint64 Path::lastInstancer() const {
    uint64 last = m_nodes.size();
    for (uint64 i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i]->isTypeOf("instancer")) last = i;
    return last;
}

void Path::applyNode(interfaces::INode* node, math::Mat4& above,
                     ds::Vector<math::Mat4>& instances) const {
    using math::operator*;
    const bool xform = isXform(node);
    Input* first = elementOf(stepsOf(node), 0);
    const math::Mat4 own = xform ? readMatrix(first) : kIdentity;
    if (xform) above = own * above;
    if (node->isTypeOf("instancer")) {
        const InstanceMatrices matrices(first);
        ds::Vector<math::Mat4> next;
        uint64 total = 0;
        // Reserving is only an optimisation, so it is skipped when the product does not fit in 64
        // bits.
        if (!__builtin_mul_overflow(matrices.count(), std::max<uint64>(instances.size(), 1),
                                    &total))
            next.reserve(total);
        for (uint64 k = 0; k < matrices.count(); ++k) {
            if (instances.empty()) {
                // For the first instancer `above` already includes its own matrix. Later on, each
                // entry already carries the world above it, so only `own` is added; using `above`
                // there would apply the upper transforms twice.
                next.push_back(matrices.at(k) * above);
                continue;
            }
            const math::Mat4 element = matrices.at(k) * own;
            for (const math::Mat4& entry : instances) next.push_back(element * entry);
        }
        instances = std::move(next);
    } else if (xform) {
        for (math::Mat4& entry : instances) entry = own * entry;
    }
}

uint64 Path::instanceCount() const {
    uint64 count = 0;
    for (interfaces::INode* node : m_nodes) {
        if (!node->isTypeOf("instancer")) continue;
        const uint64 matrices = InstanceMatrices(elementOf(stepsOf(node), 0)).count();
        // The maximum lets the first instancer multiply by 1: instancers of 2 and 3 matrices give
        // 2, then 6.
        if (__builtin_mul_overflow(matrices, std::max<uint64>(count, 1), &count)) return ~uint64(0);
    }
    return count;
}

void Path::forEachInstanceTransform(
    const std::function<void(uint64 index, const math::Mat4& world)>& visit) const {
    using math::operator*;
    const uint64 last = lastInstancer();
    if (last == m_nodes.size()) return;
    // The instancers above the last one are few elements at most: their list is built. The last
    // one's elements, a million perhaps, go to `visit` one by one, each through the transforms
    // below it in path order, the same products as the list would hold.
    math::Mat4 above = kIdentity;
    ds::Vector<math::Mat4> instances;
    for (uint64 i = 0; i < last; ++i) applyNode(m_nodes[i], above, instances);
    const bool xform = isXform(m_nodes[last]);
    Input* first = elementOf(stepsOf(m_nodes[last]), 0);
    const math::Mat4 own = xform ? readMatrix(first) : kIdentity;
    if (xform) above = own * above;
    std::vector<math::Mat4> below;
    // The matrices below are read once here, before the pass, since every element goes through the
    // same ones.
    for (uint64 i = last + 1; i < m_nodes.size(); ++i)
        if (isXform(m_nodes[i])) below.push_back(readMatrix(elementOf(stepsOf(m_nodes[i]), 0)));
    const auto finish = [&](uint64 index, math::Mat4 world) {
        for (const math::Mat4& matrix : below) world = matrix * world;
        visit(index, world);
    };
    const InstanceMatrices matrices(first);
    uint64 index = 0;
    for (uint64 k = 0; k < matrices.count(); ++k) {
        if (instances.empty()) {
            finish(index++, matrices.at(k) * above);
            continue;
        }
        const math::Mat4 element = matrices.at(k) * own;
        // The order must stay that of `applyNode`: with 2 entries above and 3 matrices here,
        // matrix k and entry j get index 2k + j, from 0 to 5.
        for (const math::Mat4& entry : instances) finish(index++, element * entry);
    }
}

ds::Vector<math::Mat4> Path::instanceTransforms() const {
    ds::Vector<math::Mat4> instances;
    const uint64 count = instanceCount();
    // The all-ones overflow mark is not a size and must not be reserved.
    if (count != ~uint64(0)) instances.reserve(count);
    forEachInstanceTransform([&](uint64, const math::Mat4& world) { instances.push_back(world); });
    return instances;
}

// ---- Visibility and assignments ----

bool Path::visible() const {
    // Goes from leaf to root, so a "visible" transform under a "hidden" one shows the path. Any
    // other text decides nothing and the search moves up.
    for (uint64 i = m_nodes.size(); i-- > 0;) {
        if (!isXform(m_nodes[i])) continue;
        Input* visibility = inputOf(m_nodes[i], "visibility", AttrType_String);
        String text;
        if (!visibility || !visibility->asString(text, true, nullptr)) continue;
        if (text.compareNoCase("hidden") == 0) return false;
        if (text.compareNoCase("visible") == 0) return true;
    }
    return true;
}

interfaces::INode* Path::assignment(const char* kind) const {
    interfaces::INode* answer = nullptr;
    for (interfaces::INode* node : m_nodes) {
        // Stops at the first node that is not a transform. Until then a later valid assignment
        // replaces an earlier one, while an empty or mistyped one leaves the earlier answer
        // standing. The result carries no extra reference.
        if (!isXform(node)) break;
        Input* input = inputOf(node, kind, AttrType_Node);
        if (!input) {
            logWarning("Missing '%s' input on '%s' node '%s'.", kind, node->type().buf(),
                       node->id().buf());
            continue;
        }
        interfaces::INode* assigned = nodeHeldBy(input);
        if (!assigned) continue;
        if (assigned->isTypeOf(kind)) {
            answer = assigned;
            continue;
        }
        logWarning("Ignoring '%s' node '%s' assigned to '%s' input on '%s' node '%s'.",
                   assigned->type().buf(), assigned->id().buf(), kind, node->type().buf(),
                   node->id().buf());
    }
    return answer;
}

interfaces::INode* Path::material() const {
    return assignment("material");
}

interfaces::INode* Path::subdivision() const {
    return assignment("subdivision");
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_pathInstanceCount() {
    return qm::vessa_sdk::impl::g_livePaths.load();
}
