#pragma once

#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

// A test of a node's type, asked once for each run of nodes that share their type texts
// (Node::sharesTypeWith), as the nodes made from one definition do: a large scene lists its
// nodes in such runs. `test` is given the node's address. The caller keeps the node it passed
// last alive while it asks again.
template <class Answer>
class TypeRunAnswer {
public:
    template <class Test>
    const Answer& of(const Node& node, Test&& test) {
        if (!m_last || !node.sharesTypeWith(*m_last)) m_answer = test(&node);
        m_last = &node;
        return m_answer;
    }

private:
    const Node* m_last = nullptr;
    Answer m_answer{};
};

}  // namespace qm::vessa_sdk::impl
