#pragma once

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "corelib/types.h"
#include "sdk/model/input.h"

namespace qm::vessa_sdk::impl {

// Statements of one kind (connections, node references) that wait until the whole text is read,
// kept in the order read: a list, not a map, so that a large file costs one append per
// statement and is resolved in its own order. The last statement of an input wins, resolved at
// the place of its first. Every statement holds one reference on its input until it is taken.
// A deque, since a growing vector would copy every text it holds at each step.
template <class What>
class VsaPending {
public:
    struct Entry {
        Input* input;
        What what;
    };

    VsaPending() = default;
    VsaPending(const VsaPending&) = delete;
    VsaPending& operator=(const VsaPending&) = delete;
    ~VsaPending() {
        for (Entry& entry : m_entries) entry.input->decRef();
    }

    // `made` says the statement's walk created the input, so no statement before it names it.
    void add(Input* input, What&& what, bool made) {
        input->incRef();
        if (!made) m_revisited.push_back(input);
        m_entries.push_back(Entry{input, std::move(what)});
    }

    // One entry per input, in the order of their first statements, each holding its input's
    // reference for the caller to release; the list is left empty.
    std::deque<Entry> take() {
        std::deque<Entry> entries = std::exchange(m_entries, {});
        std::vector<Input*> revisited = std::exchange(m_revisited, {});
        // An input named twice is named again by a statement that found it made: only those
        // inputs can have more than one entry.
        if (revisited.empty()) return entries;
        std::sort(revisited.begin(), revisited.end());
        // Their entries sorted by input, then place: the first of a run keeps its place and
        // takes the last's statement; the others are dropped.
        std::vector<std::pair<Input*, uint64>> order;
        for (uint64 i = 0; i < entries.size(); ++i)
            if (std::binary_search(revisited.begin(), revisited.end(), entries[i].input))
                order.emplace_back(entries[i].input, i);
        std::sort(order.begin(), order.end());
        bool dropped = false;
        for (uint64 first = 0, next = 0; first < order.size(); first = next) {
            for (next = first + 1; next < order.size() && order[next].first == order[first].first;)
                ++next;
            if (next - first == 1) continue;
            Entry& kept = entries[order[first].second];
            kept.what = std::move(entries[order[next - 1].second].what);
            for (uint64 i = first + 1; i < next; ++i) {
                entries[order[i].second].input->decRef();
                entries[order[i].second].input = nullptr;
            }
            dropped = true;
        }
        if (dropped)
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [](const Entry& entry) { return !entry.input; }),
                          entries.end());
        return entries;
    }

private:
    std::deque<Entry> m_entries;
    // The inputs of the statements whose walk found them made before.
    std::vector<Input*> m_revisited;
};

}  // namespace qm::vessa_sdk::impl
