/*
 * Forwards each call on a path handle to the object behind it, and gives an orphan handle a
 * neutral answer instead: empty, zero, false, an orphan node or the default matrix.
 */
#include "sdk/api/path_handle.h"

#include "sdk/model/handle_conversions.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {

String Path::path() const {
    return m_impl ? m_impl->path() : String();
}

uint64 Path::hash() const {
    return m_impl ? m_impl->hash() : 0;
}

bool Path::dirty() const {
    return m_impl && m_impl->dirty();
}

// The object answers with an iterator, not a container; toNodeVector() turns it into handles, so
// callers get a list of their own.
NodeVector Path::nodes() const {
    return m_impl ? impl::toNodeVector(m_impl->nodes()) : NodeVector();
}

uint64 Path::count() const {
    return m_impl ? m_impl->count() : 0;
}

bool Path::contains(Node node) const {
    return m_impl && m_impl->contains(node.impl());
}

Node Path::root() const {
    return m_impl ? Node(m_impl->root()) : Node();
}

Node Path::leaf() const {
    return m_impl ? Node(m_impl->leaf()) : Node();
}

Node Path::parent(uint64 level) const {
    return m_impl ? Node(m_impl->parent(level)) : Node();
}

// The default matrix is the identity, so an orphan path leaves whatever is multiplied by it
// unmoved.
math::Mat4 Path::transform(double time, uint64 instance) const {
    return m_impl ? m_impl->transform(time, instance) : typedDefault<math::Mat4>();
}

// An orphan path hides nothing.
bool Path::visible() const {
    return !m_impl || m_impl->visible();
}

Node Path::material() const {
    return m_impl ? Node(m_impl->material()) : Node();
}

Node Path::subdivision() const {
    return m_impl ? Node(m_impl->subdivision()) : Node();
}

}  // namespace qm::vessa_sdk
