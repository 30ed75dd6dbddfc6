/*
 * Keeps the list of registered targets and finds one by the name the program was run under.
 * registerTarget fills the list during static initialisation; chooseTarget then searches it and
 * either returns an entry or ends the process.
 */
#include "fuzz/fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vessa_fuzz {

namespace {

// Built on first use: the sources register during static initialisation, in no set order.
std::vector<FuzzTarget>& targets() {
    static std::vector<FuzzTarget> registered;
    return registered;
}

}  // namespace

bool registerTarget(const FuzzTarget& target) {
    targets().push_back(target);
    return true;
}

const FuzzTarget& chooseTarget(const char* program, const char* suffix) {
    const char* slash = std::strrchr(program, '/');
    std::string name = slash ? slash + 1 : program;
    const size_t suffixLength = std::strlen(suffix);
    // The strict comparison keeps a name that is nothing but the suffix, and an empty suffix
    // removes nothing. With "_x", "ies_fuzz_x" becomes "ies_fuzz".
    if (name.size() > suffixLength &&
        name.compare(name.size() - suffixLength, suffixLength, suffix) == 0)
        name.resize(name.size() - suffixLength);
    // The returned reference points into the vector, so a later registration could invalidate it.
    for (const FuzzTarget& target : targets())
        if (name == target.name) return target;
    std::vector<std::string> known;
    for (const FuzzTarget& target : targets()) known.push_back(target.name + std::string(suffix));
    std::sort(known.begin(), known.end());
    std::fprintf(stderr, "unknown fuzz target \"%s\": run this program as one of", name.c_str());
    for (const std::string& each : known) std::fprintf(stderr, " %s", each.c_str());
    std::fprintf(stderr, "\n");
    std::exit(2);
}

}  // namespace vessa_fuzz
