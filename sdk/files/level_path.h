#pragma once

#include <string>

#include "corelib/string.h"
#include "sdk/model/input.h"

namespace qm::vessa_sdk::impl {

// The path of the input a writer's walk stands at, in a text the walk shares: the input's level
// is added on entry and cut off on leaving, so no line or command builds its input's path from
// the node down. The text holds the parent's path (or the node's name) before and after; the
// levels join as the input's own path does.
class LevelPath {
public:
    LevelPath(std::string& text, const Input& input) : m_text(text), m_mark(text.size()) {
        if (!input.isArrayElement(AttrType_Null)) m_text += '.';
        m_text.append(input.nameText().buf(), input.nameText().len());
    }
    ~LevelPath() { m_text.resize(m_mark); }
    LevelPath(const LevelPath&) = delete;
    LevelPath& operator=(const LevelPath&) = delete;

    String text() const { return String(m_text.data(), m_text.size()); }

private:
    std::string& m_text;
    uint64 m_mark;
};

}  // namespace qm::vessa_sdk::impl
