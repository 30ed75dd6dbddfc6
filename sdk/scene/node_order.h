#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

// The nodes of a scene in the order they came in. Taking a node out leaves its place empty, so
// that no other node moves; the empty places are squeezed out once they outnumber the nodes.
// Every node listed knows its place. References are the scene's business, not the list's.
class NodeOrder {
public:
    // Walks the nodes in order, passing over the empty places.
    class Iterator {
    public:
        Iterator(Node* const* place, Node* const* end) : m_place(place), m_end(end) { settle(); }
        interfaces::INode* operator*() const { return *m_place; }
        Iterator& operator++() {
            ++m_place;
            settle();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_place != other.m_place; }

    private:
        void settle() {
            while (m_place != m_end && !*m_place) ++m_place;
        }
        Node* const* m_place;
        Node* const* m_end;
    };

    Iterator begin() const { return Iterator(m_places.begin(), m_places.end()); }
    Iterator end() const { return Iterator(m_places.end(), m_places.end()); }
    uint64 size() const { return m_count; }
    // Moves on whenever a node that may be the scene's global node (named or typed "global")
    // comes or goes, so that the answer of the search for it can be kept meanwhile.
    uint64 globalVersion() const { return m_globalVersion; }
    // The first node listed whose type is or extends "global"; null when none is. Kept aside, so
    // that a scene without a global node answers without walking every node.
    Node* firstOfGlobalType() const { return m_ofGlobalType.empty() ? nullptr : m_ofGlobalType[0]; }
    bool empty() const { return m_count == 0; }
    // Whether the node is listed here (and not only in another scene's list).
    bool contains(const Node* node) const {
        const uint64 place = node ? node->scenePlace() : 0;
        return node && place < m_places.size() && m_places[place] == node;
    }

    void append(Node* node);
    // Nothing for a node not listed.
    void remove(Node* node);
    // The nodes in order.
    NodeList list() const;
    // The nodes in order; the list is left empty.
    NodeList takeAll();

private:
    void squeeze();
    void noteGlobal(const Node* node);

    ds::Vector<Node*> m_places;
    ds::Vector<Node*> m_ofGlobalType;  // in order: a scene has one, or a few while editing
    uint64 m_count = 0;
    uint64 m_globalVersion = 0;
};

}  // namespace qm::vessa_sdk::impl
