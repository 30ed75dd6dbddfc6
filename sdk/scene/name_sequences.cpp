#include "sdk/scene/name_sequences.h"

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

// Equal bytes are the same key whatever the map's key rule; other bytes ask the map.
NameSeqs& NameSequences::of(const String& base) {
    if (m_last && qm::impl::bytesOf(m_lastBase) == qm::impl::bytesOf(base)) return *m_last;
    m_last = &m_byBase[base];
    m_lastBase = base;
    return *m_last;
}

NameSeqs& NameSequences::of(std::string_view base) {
    if (m_last && qm::impl::bytesOf(m_lastBase) == base) return *m_last;
    return of(qm::impl::fromBytes(base));
}

void NameSequences::clear() {
    m_byBase.clear();
    m_last = nullptr;
    m_lastBase = String();
}

}  // namespace qm::vessa_sdk::impl
