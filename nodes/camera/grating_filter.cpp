// The "gratingFilter" lens filter: a square image of dark lines on white which diffraction
// multiplies into the aperture, adding line and star spikes to bright lights. Prep draws the
// image from the stored inputs; Eval hands out a reference to it.
#include <cmath>

#include "corelib/log.h"
#include "nodes/camera/grating_lines.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/uv_records.h"
#include "sdk/api/interfaces/i_node.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The pattern named by `type`; false for a name that is none of them.
bool patternOf(const String& type, GratingPattern& pattern) {
    const struct {
        const char* name;
        GratingPattern pattern;
    } kPatterns[] = {{"parallel", GratingPattern::parallel},
                     {"4star", GratingPattern::fourStar},
                     {"6star", GratingPattern::sixStar},
                     {"8star", GratingPattern::eightStar},
                     {"random", GratingPattern::random}};
    for (const auto& each : kPatterns)
        if (type == each.name) {
            pattern = each.pattern;
            return true;
        }
    return false;
}

// 255 - 2.55 opacity, within the byte; opacity 100 gives black lines and 0 invisible ones.
uint8 lineGrey(double opacity) {
    const double grey = 255 - opacity * 2.5500000000000003;
    if (std::isnan(grey)) return 255;
    return uint8(std::clamp(grey, 0.0, 255.0));
}

// The line settings from the cached inputs, bad values from a scene file kept within what can
// be drawn, each with one warning.
GratingLines linesOf(const GratingFilterInfo& record, GratingPattern pattern,
                     const interfaces::INode& node) {
    GratingLines lines;
    lines.pattern = pattern;
    lines.resolution = record.resolution.value;
    lines.spacing = record.lineSpacing.value;
    lines.thickness = double(record.lineThickness.value);
    lines.randomLines = record.randomLines.value;
    lines.grey = lineGrey(record.opacity.value);
    if (lines.spacing < 1) {
        logWarning("gratingFilter '%s': a line spacing of 0 is taken as 1.", node.name().buf());
        lines.spacing = 1;
    }
    if (lines.resolution > kMaxGratingSide) {
        logWarning("gratingFilter '%s': a resolution of %llu is taken as %llu.", node.name().buf(),
                   static_cast<unsigned long long>(lines.resolution),
                   static_cast<unsigned long long>(kMaxGratingSide));
        lines.resolution = kMaxGratingSide;
    }
    constexpr uint64 kMaxRandomLines = 1000000;
    if (lines.randomLines > kMaxRandomLines) {
        logWarning("gratingFilter '%s': %llu random lines are taken as %llu.", node.name().buf(),
                   static_cast<unsigned long long>(lines.randomLines),
                   static_cast<unsigned long long>(kMaxRandomLines));
        lines.randomLines = kMaxRandomLines;
    }
    return lines;
}

}  // namespace

bool prepareState(GratingFilterInfo& record, const interfaces::INode& node) {
    GratingPattern pattern;
    if (!patternOf(record.type.value, pattern)) {
        // The image keeps what it held; diffraction goes on without a new one.
        logError("Invalid gratingFilter type: %s", record.type.value.buf());
        return true;
    }
    // A borrowed view is never drawn into: the record draws into a block of its own.
    record.lines.free();
    if (!drawGrating(record.lines, linesOf(record, pattern, node)))
        logError("gratingFilter '%s': out of memory for its line image.", node.name().buf());
    return true;
}

bool evaluate(const GratingFilterInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    if (output != &record.outBuffer) return false;
    return answer(out, record.linesBuffer());
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(gratingFilter, qm::vessa_sdk::nodes::GratingFilterInfo)
