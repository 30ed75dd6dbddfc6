#pragma once

#include <string_view>

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/scene/sequence_set.h"

namespace qm::vessa_sdk::impl {

// The sequence number of a name without trailing digits.
inline constexpr uint64 kNoSequence = ~uint64(0);

// The number a name's trailing digits make (kNoSequence when it has none or they overflow),
// with the rest of the name as its base.
uint64 splitSequence(const String& name, String& base);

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
// nodes in file order), and most nodes made in a row are asked for under one name (their
// type's), whose split is kept too. An entry stays where it is until the map is cleared.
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
    // The entry of the base of `name`, with the number its digits make in `sequence`
    // (splitSequence); the base is lastBase() then.
    NameSeqs& ofName(const String& name, uint64& sequence);
    // Whether `name` spells the name ofName split last. Only legal names are asked for.
    bool isLastAsked(const String& name) const;
    // The base last asked for.
    const String& lastBase() const { return m_lastBase; }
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
    // The name last split whose base is m_lastBase (empty when none), and its number.
    String m_lastName;
    uint64 m_lastSequence = kNoSequence;
};

}  // namespace qm::vessa_sdk::impl
