#include "sdk/defs/core_defs_text.h"

#include "nodes/core_defs.h"

namespace qm::vessa_sdk::impl {

String coreDefsText() {
    static const String text = [] {
        const ds::Vector<unsigned char>& blob = coreDefsBlob();
        return blob.empty() ? String()
                            : String(reinterpret_cast<const char*>(blob.data()), blob.size());
    }();
    return text;
}

}  // namespace qm::vessa_sdk::impl
