// A lobe's coating: a thin dielectric film of one index and a thickness (or a range of them that
// a map picks from), or measured curves of the coating's reflectance and transmittance by angle.
#pragma once

#include "core/sampling/spectral_grid.h"
#include "corelib/buf_ref.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// One angle sample of a coating curve: its spectrum on the spectral grid.
struct CurveBlock {
    float values[kSpectralBins];
};
// The blocks of one curve, angle samples from 0 to 90 degrees. create(n) is its resize: a table
// of capacity n only takes the size n, any other gets n + 1 fresh blocks (a borrowed one is left
// to its owner); false, with the table empty, when they can't be had.
using CurveTable = Vector<CurveBlock>;

struct ThinFilm {
    // The coating curves: external reflectance, internal reflectance, transmittance.
    CurveTable ercCurves, ircCurves, tcCurves;
    uint32 curveCount = 0;                 // angle samples of the curves; 0: none
    float filmIor = 1;                     // in [0.1, 8]
    float filmThickness = 0;               // nm; 0: no film
    float filmMin = 0, filmMax = 1000000;  // the thicknesses a thickness map spans

    // A film without curves: the index limited to [0.1, 8] (NaN gives 0.1), the range to
    // [0, 1,000,000] with max at least min.
    void set(float ior, float thickness, float min, float max);
    // No film and no curves.
    void clear();

    // The curves of a "complexIor" node, read from its outputs "outErcCols", "outIrcCols",
    // "outTCCols" (column counts) and "outErc", "outIrc", "outTC" ((wavelength, value) pairs,
    // angle columns varying fastest); the film's thickness, index and range stay.
    void readCoatingCurves(const vessa_sdk::Node& complexIor);
    // The same from the counts and buffers, `owner` naming the node in messages. The three
    // counts must be equal, and each buffer must hold at least one sample per column and have a
    // finite wavelength range (the first and last wavelength of the external reflectance); else
    // there are no curves (curveCount 0, tables empty). A sample whose value is not finite is left
    // out of its column. A table that can't be had leaves no curves and logs one error.
    void setCoatingCurves(uint64 ercColumns, uint64 ircColumns, uint64 tcColumns, const BufRef& erc,
                          const BufRef& irc, const BufRef& tc, const char* owner);

private:
    void releaseCurves();
};

}  // namespace qm::vessa
