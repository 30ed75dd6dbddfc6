// The "complexIor" node: the refractive index and extinction of a medium over wavelength, and
// optionally the coefficient grids of a specular surface, from a built-in material, from the
// file its own path inputs name, or from data given on the node.
#include <new>

#include "corelib/log.h"
#include "corelib/path.h"
#include "nodes/framework/input_buffers.h"
#include "nodes/framework/material_presets.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/ior_text.h"
#include "nodes/spectral/ior_xml.h"
#include "nodes/spectral/optical_constants.h"
#include "nodes/spectral/spectral_output.h"
#include "nodes/spectral/visible_mean.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Appends the pairs of `buffer` to `curve`; true when the buffer held any.
bool appendPairs(Spectrum& curve, const BufRef& buffer) {
    for (uint64 k = 0; k < buffer.count; ++k)
        curve.push_back(*static_cast<const math::Vec2d*>(buffer.element(k)));
    return buffer.count > 0;
}

// The pairs of an input's own value, never evaluated through a connection.
BufRef ownPairs(const Node& node, const char* input) {
    return inputAsVec2dBuffer(node[input], false, nullptr);
}

// The file that the node's own path inputs name. A file that exists but reads neither way is
// worth a warning; no file at all is the user's choice not made yet.
bool loadIorFromPath(ComplexIorInfo& record, const Node& own) {
    const qm::Path file(own.asPath(), true);
    if (loadIorTextFile(file, record) || loadIorXmlFile(file, record)) return true;
    if (file.isFile())
        logWarning("%s: failed to load IOR file: '%s'.", own.name().buf(), file.file(false).buf());
    return false;
}

// The three grids given as pairs with their column counts; only complete when every count and
// every grid has something in it.
bool loadGrids(ComplexIorInfo& record, const Node& own) {
    TabulatedCoefficients* const tables[] = {&record.externalReflection, &record.internalReflection,
                                             &record.transmission};
    const char* const columns[] = {"ercCols", "ircCols", "tcCols"};
    const char* const grids[] = {"ercData", "ircData", "tcData"};
    bool counted = true;
    for (int i = 0; i < 3; ++i) {
        tables[i]->columns = own[columns[i]].asUInt(false);
        counted = counted && tables[i]->columns != 0;
    }
    if (!counted) return false;
    bool filled = true;
    for (int i = 0; i < 3; ++i)
        filled = appendPairs(tables[i]->pairs, ownPairs(own, grids[i])) && filled;
    if (!filled) return false;
    for (TabulatedCoefficients* table : tables) table->valid = true;
    return true;
}

// The n and k curves given as pairs; both must hold some.
bool loadCurves(ComplexIorInfo& record, const Node& own) {
    const bool n = appendPairs(record.iorN, ownPairs(own, "iorN"));
    const bool k = appendPairs(record.iorK, ownPairs(own, "iorK"));
    return n && k;
}

// Grids, then curves, then the text in `data` read either way; only a text with something in it
// is worth a warning. Each reader of the text starts from an empty record.
bool loadIorFromData(ComplexIorInfo& record, const Node& own) {
    if (loadGrids(record, own) || loadCurves(record, own)) return true;
    const String text = record.data.current(nullptr).trim();
    if (parseIorText(text, record) || parseIorXml(text, record)) return true;
    if (!text.isEmpty()) logWarning("%s: failed to load IOR data.", own.name().buf());
    return false;
}

}  // namespace

// A source that gives nothing falls back to the built-in material of the same name, which for
// "path" and "data" is none: no curves, the index of common glass and grey. Grids a reader left
// stay as read, so a surface with one bad grid shows which ones failed.
bool prepareState(ComplexIorInfo& record, const interfaces::INode& own) {
    const Node node(const_cast<interfaces::INode*>(&own));
    record.resetData();
    try {
        const String type = record.type.current(nullptr);
        const bool loaded = (type == "path" && loadIorFromPath(record, node)) ||
                            (type == "data" && loadIorFromData(record, node));
        if (!loaded) {
            record.iorN = complexIorNTable(type);
            record.iorK = complexIorKTable(type);
            complexIorPresetColor(record.presetColor, type);
        }
        record.meanIor = visibleMean(record.iorN);
        return true;
    } catch (const std::bad_alloc&) {
        record.resetData();
        return outOfMemory("nodePrep", &own);
    }
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const ComplexIorInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    if (!output) return false;
    if (output == &record.outValue) return answer(out, record.meanIor);
    if (output == &record.outIorN) return answer(out, curveBuffer(record.iorN));
    if (output == &record.outIorK) return answer(out, curveBuffer(record.iorK));
    const struct {
        const OutputInfo& columns;
        const OutputInfo& pairs;
        const TabulatedCoefficients& table;
    } grids[] = {{record.outErcCols, record.outErc, record.externalReflection},
                 {record.outIrcCols, record.outIrc, record.internalReflection},
                 {record.outTCCols, record.outTC, record.transmission}};
    for (const auto& grid : grids) {
        if (output == &grid.columns) return answer(out, grid.table.columns);
        if (output == &grid.pairs) return answer(out, curveBuffer(grid.table.pairs));
    }
    if (output == &record.outHaveTabulatedData)
        return answer(out, uint8(record.externalReflection.valid &&
                                 record.internalReflection.valid && record.transmission.valid));
    return answerTextureOutput(record, output, out, [&] { return record.presetColor; });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(complexIor, qm::vessa_sdk::nodes::ComplexIorInfo)
