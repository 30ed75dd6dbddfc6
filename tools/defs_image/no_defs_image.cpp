// The definition image of the program that makes it: none. The library's objects name the
// embedded image, which the tool is built before.
#include "nodes/core_defs.h"

namespace qm::vessa_sdk::impl {

const ds::Vector<unsigned char>& coreDefsImage() {
    static const ds::Vector<unsigned char> none;
    return none;
}

}  // namespace qm::vessa_sdk::impl
