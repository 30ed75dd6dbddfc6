#include "sdk/defs/core_defs_text.h"
#include "sdk/defs/vnf_stages.h"

namespace qm::vessa_sdk::impl {

// The embedded text is the merge tool's output, JSON after a comment line: the reader skips the
// comment itself, so the text is not first copied without it.
VnfJson parseVnfText(const String& text, bool builtIn) {
    if (builtIn && text.isEmpty()) {
        const String embedded = coreDefsText();
        return VnfJson::parse(embedded.buf(), embedded.buf() + embedded.len(), nullptr, true, true);
    }
    const String stripped = text.stripComments();
    return VnfJson::parse(stripped.buf(), stripped.buf() + stripped.len());
}

}  // namespace qm::vessa_sdk::impl
