/*
 * Splits names into a base and a trailing number and keeps the numbers per base, with one-entry
 * caches for the last base and last split name in front of the map.
 */
#include "sdk/scene/name_sequences.h"

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

uint64 splitSequence(const String& name, String& base) {
    uint64 sequence = kNoSequence;
    if (name.splitSeq(base, sequence)) return sequence;
    base = name;
    return kNoSequence;
}

// Equal bytes are the same key whatever the map's key rule; other bytes ask the map.
NameSeqs& NameSequences::of(const String& base) {
    if (m_last && qm::impl::bytesOf(m_lastBase) == qm::impl::bytesOf(base)) return *m_last;
    m_last = &m_byBase[base];
    m_lastBase = base;
    // The kept split belonged to the former base; left in place, it would pair that name with this
    // entry.
    m_lastName = String();
    return *m_last;
}

bool NameSequences::isLastAsked(const String& name) const {
    return m_last && !m_lastName.isEmpty() &&
           qm::impl::bytesOf(m_lastName) == qm::impl::bytesOf(name);
}

NameSeqs& NameSequences::ofName(const String& name, uint64& sequence) {
    if (isLastAsked(name)) {
        sequence = m_lastSequence;
        return *m_last;
    }
    String base;
    sequence = splitSequence(name, base);
    NameSeqs& seqs = of(base);
    // Stored after of(), which empties the kept name when the base changes.
    m_lastName = name;
    m_lastSequence = sequence;
    return seqs;
}

NameSeqs& NameSequences::of(std::string_view base) {
    if (m_last && qm::impl::bytesOf(m_lastBase) == base) return *m_last;
    return of(qm::impl::fromBytes(base));
}

void NameSequences::clear() {
    m_byBase.clear();
    // The entry it pointed to went with the map.
    m_last = nullptr;
    m_lastBase = String();
    m_lastName = String();
}

}  // namespace qm::vessa_sdk::impl
