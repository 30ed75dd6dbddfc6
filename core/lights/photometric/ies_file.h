#pragma once

#include <map>
#include <string>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// An IES LM-63 photometric file (the 1986, 1991, 1995 and 2002 forms) as written: its header,
// its optional tilt data and its candela table. Only the angles and the candela values reach a
// light; the other values are kept for what a host may show.
struct IesFile {
    String format;                                // the text after "IESNA" on the first line
    std::map<std::string, std::string> keywords;  // the first value of a key wins
    String tilt;
    int32 lampToLuminaireGeometry = 0;
    int32 tiltAngleCount = 0;
    std::vector<float> tiltAngles, tiltFactors;
    int32 lampCount = 0;
    int32 lumensPerLamp = 0;
    float candelaMultiplier = 0;
    int32 verticalAngleCount = 0;
    int32 horizontalAngleCount = 0;
    int32 photometricType = 0;
    int32 unitsType = 0;
    float width = 0, length = 0, height = 0;
    float ballastFactor = 0, futureUse = 0, inputWatts = 0;
    std::vector<float> verticalAngles;
    float verticalMin = 360, verticalMax = -360;
    std::vector<float> horizontalAngles;
    float horizontalMin = 360, horizontalMax = -360;
    // All vertical angles' values of the first horizontal angle, then of the next.
    std::vector<float> candela;
    float maxCandela = 0;

    // Reads the file into `record` (reset first). False with `error` set when the file cannot
    // be read or a value is missing; `warning` notes what was read with doubt.
    static bool read(const String& path, String& error, String& warning, IesFile& record);
};

}  // namespace qm::vessa
