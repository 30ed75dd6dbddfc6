#pragma once

#include <string_view>

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/scene/sequence_set.h"

namespace qm::vessa_sdk::impl {

// The sequence numbers taken under one base name (node7 and node007 share 7; a name without
// digits takes the all-ones number). Every number below `freeFrom` is taken, which keeps the
// search for a free number short when thousands of nodes are named from one type; whatever
// gives a number back lowers `freeFrom` to it.
struct NameSeqs {
    SequenceSet taken;
    uint64 freeFrom = 0;
};

// The sequence numbers of a scene's names by base, with the entry last asked for at hand: most
// names share the base of the one before (thousands of nodes of one type in a row, a read's
// nodes in file order). An entry stays where it is until the map is cleared.
class NameSequences {
public:
    using Map = ds::HashMap<String, NameSeqs>;

    NameSequences() = default;
    NameSequences(const NameSequences&) = delete;
    NameSequences& operator=(const NameSequences&) = delete;

    // The base's entry, made empty when missing.
    NameSeqs& of(const String& base);
    // The same for a base given as bytes, which become a String only when they are not the
    // last base asked for.
    NameSeqs& of(std::string_view base);
    const Map::Entry* find(const String& base) const { return m_byBase.find(base); }
    Map::Entry* find(const String& base) { return m_byBase.find(base); }
    void set(const String& base, const NameSeqs& seqs) { m_byBase.set(base, seqs); }
    template <class Visit>
    void forEach(Visit&& visit) const {
        m_byBase.forEach(visit);
    }
    void clear();

private:
    Map m_byBase;
    String m_lastBase;
    NameSeqs* m_last = nullptr;  // the entry of m_lastBase
};

}  // namespace qm::vessa_sdk::impl
