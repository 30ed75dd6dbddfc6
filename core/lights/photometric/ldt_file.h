#pragma once

#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// A EULUMDAT photometric file as written: its header, its lamp sets, its angles and its
// intensities (cd per 1000 lm) for the C-planes its symmetry keeps.
struct LdtFile {
    struct LampSet {
        int32 lampCount = 0;
        String lampType;
        int32 totalFlux = 0;
        int32 colourAppearance = 0;
        int32 colourRenderingGroup = 0;
        float wattage = 0;
    };

    String manufacturer;
    int32 typeIndicator = 0;  // Ityp
    int32 symmetry = 0;       // Isym
    int32 planeCount = 0;     // Mc
    // The planes the file holds, numbered from 1 (Mc1 to Mc2).
    int32 firstPlane = 0, lastPlane = 0;
    float planeSpacing = 0;  // Dc, degrees
    int32 gammaCount = 0;    // Ng
    float gammaSpacing = 0;  // Dg, degrees
    String reportNumber, luminaireName, luminaireNumber, fileName, dateUser;
    int32 luminaireLength = 0, luminaireWidth = 0, luminaireHeight = 0;  // mm
    int32 luminousAreaLength = 0, luminousAreaWidth = 0;
    int32 luminousAreaHeightC0 = 0, luminousAreaHeightC90 = 0, luminousAreaHeightC180 = 0,
          luminousAreaHeightC270 = 0;
    float downwardFluxFraction = 0;  // %
    float lightOutputRatio = 0;      // %
    float conversionFactor = 0;
    int32 tilt = 0;
    int32 lampSetCount = 0;
    std::vector<LampSet> lampSets;
    float directRatios[10] = {};
    std::vector<float> planeAngles;
    std::vector<float> gammaAngles;
    // Gamma values of the first kept plane, then of the next.
    std::vector<float> intensities;

    // The number of planes the file holds values for.
    int32 heldPlaneCount() const { return lastPlane - firstPlane + 1; }

    // Reads the file into `record` (reset first). False with `error` set when the file cannot
    // be read, ends early or states an impossible symmetry or count; `warning` is set when a
    // numeric line holds no number (the field keeps its value).
    static bool read(const String& path, String& error, String& warning, LdtFile& record);
};

}  // namespace qm::vessa
