/*
 * Looks up projection and space names in small fixed tables, ignoring case but not surrounding
 * blanks, with a fallback code for each parser when no entry matches.
 */
#include "nodes/parse_modes.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The names with their codes, in the order of the enum lists.
struct NamedCode {
    const char* name;
    int32 code;
};

// "surface" needs no entry: like an unknown name it falls through to 0, as "uniform" falls through
// to 1 for spaces.
constexpr NamedCode kProjections[] = {{"cubic", 1},       {"planar", 2}, {"spherical", 3},
                                      {"cylindrical", 4}, {"screen", 5}, {"screenFit", 6}};
constexpr NamedCode kSpaces[] = {{"object", 0}, {"world", 2}};

template <size_t N>
int32 codeOf(const String& name, const NamedCode (&table)[N], int32 otherwise) {
    for (const NamedCode& entry : table) {
        if (String::compareNoCase(name.buf(), entry.name) == 0) return entry.code;
    }
    return otherwise;
}

}  // namespace

int32 parseProjection(const String& name) {
    return codeOf(name, kProjections, 0);
}

int32 parseSpace(const String& name) {
    return codeOf(name, kSpaces, 1);
}

}  // namespace qm::vessa_sdk::nodes
