#include <memory>
#include <mutex>

#include "corelib/log.h"
#include "nodes/core_defs.h"
#include "sdk/defs/core_defs_text.h"
#include "sdk/defs/vnf_stages.h"
#include "sdk/defs/vnf_tape.h"

// The built-in text is read twice per process, for its library record and for its definitions;
// it is read once for both, from its pre-parsed form, and inflated only when that form fails.
namespace qm::vessa_sdk::impl {

namespace {

struct BuiltInDocument {
    std::mutex mutex;
    // Parsed and not yet taken by the definitions parse.
    std::unique_ptr<VnfJson> pending;
};

BuiltInDocument& builtInDocument() {
    static BuiltInDocument& document = *new BuiltInDocument;
    return document;
}

VnfJson parseText(const String& text) {
    const String stripped = text.stripComments();
    return VnfJson::parse(stripped.buf(), stripped.buf() + stripped.len());
}

// The built-in text's tree is read from the pre-parsed form the build made of the same text,
// without inflating or scanning the text. Should that form be unreadable, the text is parsed: it
// is the merge tool's output, JSON after a comment line, and the reader skips the comment itself,
// so the text is not first copied without it.
VnfJson parseBuiltInText() {
    const ds::Vector<unsigned char>& tape = coreDefsTape();
    VnfJson document;
    if (readVnfTape({tape.data(), tape.size()}, coreDefsBlobSize(), document)) return document;
    logError(
        "The pre-parsed built-in node definitions do not match their text; the text is parsed.");
    const String text = coreDefsText();
    return VnfJson::parse(text.buf(), text.buf() + text.len(), nullptr, true, true);
}

}  // namespace

const VnfJson& builtInLibInfoDocument() {
    static const VnfJson& record = *[] {
        BuiltInDocument& document = builtInDocument();
        auto parsed = std::make_unique<VnfJson>(parseBuiltInText());
        // The record alone is kept for the process.
        auto* kept = new VnfJson(parsed->is_object() ? VnfJson::object() : *parsed);
        if (parsed->is_object() && parsed->contains("libInfo"))
            (*kept)["libInfo"] = (*parsed)["libInfo"];
        const std::lock_guard lock(document.mutex);
        document.pending = std::move(parsed);
        return kept;
    }();
    return record;
}

VnfJson parseVnfText(const String& text, bool builtIn) {
    // An empty built-in text stands for the embedded one, which is not inflated to be compared.
    const bool embedded = builtIn && text.isEmpty();
    if (embedded || (builtIn && text == coreDefsText())) {
        BuiltInDocument& document = builtInDocument();
        const std::lock_guard lock(document.mutex);
        if (document.pending) {
            VnfJson root = std::move(*document.pending);
            document.pending.reset();
            return root;
        }
    }
    return parseText(embedded ? coreDefsText() : text);
}

}  // namespace qm::vessa_sdk::impl
