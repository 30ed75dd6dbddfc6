/*
 * Turns the text key and value of one option into a typed solver setting. apply finds the field by
 * its key and passes most values through a small reader that clamps them, maps them to a number or
 * falls back when the text is not known. A call changes at most one field, and an unknown key
 * changes nothing and is not logged.
 */
#include "core/solver/solver_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/solver/quality_levels.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

constexpr uint32 kMaxBounces = 1023;

// The C library's decimal reading: text that is not a number gives 0.
int integerOf(const String& text) {
    const long long value = std::strtoll(text.buf(), nullptr, 10);
    // Clamped before narrowing, so 5000000000 becomes 2147483647 instead of wrapping round.
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

struct Keyword {
    const char* text;
    uint32 value;
};

// The value of the keyword that equals `text` exactly; for none, logs the invalid value of the
// parameter `parameter` and gives `fallback`.
uint32 keywordValue(const String& text, std::initializer_list<Keyword> keywords,
                    const char* parameter, uint32 fallback) {
    for (const Keyword& keyword : keywords)
        if (text == keyword.text) return keyword.value;
    logError("Invalid '%s' parameter: %s", parameter, text.buf());
    return fallback;
}

// An unknown word is logged and gives EndFirst, whatever the mode was before; "quality" only warns
// and is treated as a level target.
uint32 endingModeOf(const String& value) {
    if (value == "quality") {
        logWarning("quality target not supported yet");
        return SolverSettings::EndAtLevel;
    }
    return keywordValue(value,
                        {{"level", SolverSettings::EndAtLevel},
                         {"targetNoiseOrLevel", SolverSettings::EndAtLevel},
                         {"time", SolverSettings::EndAtTime},
                         {"timeLimit", SolverSettings::EndAtTime},
                         {"first", SolverSettings::EndFirst},
                         {"whicheverComesFirst", SolverSettings::EndFirst}},
                        "stopAt", SolverSettings::EndFirst);
}

// Unlike the ending mode, an unknown word here keeps the value already set.
uint32 causticsOf(const String& value, uint32 old) {
    return keywordValue(value,
                        {{"complexityBased", SolverSettings::CausticsByComplexity},
                         {"directIndirect", SolverSettings::CausticsAll},
                         {"all", SolverSettings::CausticsAll},
                         {"onlyDirect", SolverSettings::CausticsOnlyDirect},
                         {"none", SolverSettings::CausticsNone}},
                        "caustics", old);
}

// Counts from 0 to 1023 are kept. Those outside, such as -1 or 1500, all become 1024, one more
// than the largest accepted count; text that is not a number gives 0.
uint32 bouncesOf(const String& value) {
    const int n = integerOf(value);
    return n < 0 || n > int(kMaxBounces) ? kMaxBounces + 1 : uint32(n);
}

// Levels are held to 1 to 100, and 100 means no sample limit, so 250 has none either while 0
// counts as level 1. Other levels round up, so that the limit is not short of the level.
uint32 maxSamplesOf(const String& value) {
    const int level = std::clamp(integerOf(value), 1, 100);
    return level == 100 ? kNoLimit : uint32(std::ceil(levelToSamples(level)));
}

}  // namespace

void SolverSettings::apply(const SolverOption& option) {
    const String& key = option.key;
    const String& value = option.value;
    if (key == "endingMode") {
        endingMode = endingModeOf(value);
    } else if (key == "causticsComplexity") {
        // The value is a percentage: "50" gives 0.5, "250" is cut to 1, and "0" or text that is
        // not a number gives the lower bound of 0.01.
        const float c = float(integerOf(value)) * 0.01f;
        causticsComplexity = c > 0.01f ? std::min(c, 1.0f) : 0.01f;
    } else if (key == "caustics") {
        caustics = causticsOf(value, caustics);
    } else if (key == "bouncesDiffuse") {
        bouncesDiffuse = bouncesOf(value);
    } else if (key == "bouncesSpecular") {
        bouncesSpecular = bouncesOf(value);
    } else if (key == "renderSeconds") {
        renderSeconds = float(std::strtod(value.buf(), nullptr));
    } else if (key == "renderLevel") {
        maxSamples = maxSamplesOf(value);
    } else if (key == "outputPath") {
        outputPath = value;
    } else if (key == "includeRenderInfo") {
        // Only the exact text "true" switches this on; "True" or "1" switches it off.
        includeRenderInfo = value == "true";
    } else if (key == "keepOutputFiles") {
        keepOutputFiles = value == "true";
    } else {
        // The guiding switches work the other way round: every value except the exact text "off"
        // turns them on, even an empty one.
        for (auto [name, flag] :
             {std::pair{"directionalGuiding", &directionalGuiding},
              std::pair{"dlGuiding", &dlGuiding}, std::pair{"daGuiding", &daGuiding},
              std::pair{"rrGuiding", &rrGuiding}})
            if (key == name) *flag = value != "off";
    }
}

}  // namespace qm::vessa
