// The "spd" node: a light's spectral power distribution from a built-in studio lamp, from a
// spectrum file that a path node names, or from pairs given as text; yellow wherever a colour is
// read.
#include <new>

#include "corelib/log.h"
#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/lamp_spectra.h"
#include "nodes/spectral/spd_text.h"
#include "nodes/spectral/spectral_output.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::nodes {

namespace {

const math::Rgba kYellow(1.0, 1.0, 0.0, 1.0);

// Made once and never destroyed, so that a Prep sets the quantity without making a text.
const String& radiance() {
    static const String& text = *new String("radiance");
    return text;
}

// The file that `source` names when it is a path node; otherwise an empty path, which names
// nothing to read or to warn about.
qm::Path fileOfPathNode(interfaces::INode* source) {
    const Node node(source);
    if (!source || !node.isTypeOf("path")) return qm::Path();
    return qm::Path(node.asPath(), true);
}

// The pairs of the file behind `path`. A file that exists but gives no pairs is worth a warning;
// no file at all is the user's choice not made yet.
bool loadFromPathNode(SpdInfo& record, const interfaces::INode& own) {
    const qm::Path file = fileOfPathNode(record.path.current(nullptr));
    if (loadSpdFile(file, record.spectrum, record.quantity)) return true;
    if (file.isFile())
        logWarning("%s: failed to load SPD file: '%s'.", own.name().buf(), file.file(false).buf());
    return false;
}

// The pairs of the text in `data`; only a text with something in it is worth a warning.
bool loadFromData(SpdInfo& record, const interfaces::INode& own) {
    const String text = record.data.current(nullptr).trim();
    if (parseSpdText(text, record.spectrum, record.quantity)) return true;
    if (!text.isEmpty()) logWarning("%s: failed to load SPD data.", own.name().buf());
    return false;
}

}  // namespace

// A source that gives no pairs falls back to the preset lookup with the same name, which for
// "path" and "data" is no preset: the node then hands out no pairs, and Prep still succeeds.
bool prepareState(SpdInfo& record, const interfaces::INode& own) {
    record.displayColor = kYellow;
    try {
        const String type = record.type.current(nullptr);
        const bool fromPath = type == "path";
        const bool fromData = !fromPath && type == "data";
        // A preset is copied into the curve of the last Prep, which then keeps its room; a
        // preset also sets the quantity.
        if (fromPath || fromData) {
            record.spectrum.clear();
            record.quantity = radiance();
        }
        const bool loaded =
            (fromPath && loadFromPathNode(record, own)) || (fromData && loadFromData(record, own));
        if (!loaded) {
            copyLampSpdPreset(type, record.spectrum);
            record.quantity = lampSpdPresetQuantity(type);
        }
        return true;
    } catch (const std::bad_alloc&) {
        record.spectrum.clear();
        record.quantity = radiance();
        return outOfMemory("nodePrep", &own);
    }
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const SpdInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    return answerCurveOrColour(record, record.outSpectrum, record.spectrum, output, out,
                               [&] { return record.displayColor; });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(spd, qm::vessa_sdk::nodes::SpdInfo)
