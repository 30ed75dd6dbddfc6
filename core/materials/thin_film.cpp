/*
 * Turns buffers of (wavelength, value) pairs into coating curves on the spectral grid, or holds a
 * plain film of one index and a thickness range. Node outputs are handed on to setCoatingCurves,
 * which checks the counts, takes one wavelength range and fills the three tables column by column.
 * Setting or clearing a film and loading curves all start by dropping the old curves, so
 * curveCount is nonzero only while all three tables are filled.
 */
#include "core/materials/thin_film.h"

#include <algorithm>
#include <cmath>

#include "core/materials/optics/complex_ior_spectra.h"
#include "corelib/log.h"
#include "sdk/api/output_handle.h"
#include "sdk/handles/vec2d_buffer.h"

namespace qm::vessa {

namespace {

// Column c of the pairs (every columns-th value from pair c on) as a spectrum evenly spaced over
// [first, last], its values that are not finite left out, on the spectral grid.
bool tabulateColumn(float (&out)[kSpectralBins], const PairReader& pairs, uint64 columns, uint64 c,
                    double first, double last) {
    // The division drops an incomplete last row: 7 pairs in 2 columns give 3 samples, and the
    // highest index read is 1 + 2 * 2 = 5.
    const uint64 samples = pairs.size() / columns;
    TabulatedSpectrum spaced, column;
    if (!spaced.initRange(uint32(samples), first, last)) return false;
    uint64 kept = 0;
    for (uint64 j = 0; j < samples; ++j) {
        // Only the value is read; the wavelength comes from the even spacing, whatever the pair
        // itself says. With 2 columns, column 1 takes pairs 1, 3, 5 and so on.
        spaced.values[j] = pairs[c + columns * j].y;
        if (isTableValue(spaced.values[j])) ++kept;
    }
    if (!column.values.create(kept) || !column.wavelengths.create(kept)) return false;
    uint64 next = 0;
    for (uint64 j = 0; j < samples; ++j) {
        if (!isTableValue(spaced.values[j])) continue;
        // A kept value takes its own wavelength along, so leaving out a neighbour does not shift
        // it.
        column.values[next] = spaced.values[j];
        column.wavelengths[next] = spaced.wavelengths[j];
        ++next;
    }
    RegularSpectrum resampled;
    if (!RegularSpectrum::resample(resampled, kSpectralBins, kSpectralFirstNm, kSpectralLastNm,
                                   column))
        return false;
    tabulateSpectrum256(out, resampled);
    return true;
}

// On failure the table may be partly filled; the caller has to release it.
bool tabulateCurves(CurveTable& table, const PairReader& pairs, uint64 columns, double first,
                    double last) {
    if (!table.create(columns)) return false;
    for (uint64 c = 0; c < columns; ++c)
        if (!tabulateColumn(table[c].values, pairs, columns, c, first, last)) return false;
    return true;
}

}  // namespace

void ThinFilm::releaseCurves() {
    ercCurves.release();
    ircCurves.release();
    tcCurves.release();
    curveCount = 0;
}

void ThinFilm::set(float ior, float thickness, float min, float max) {
    releaseCurves();
    filmThickness = thickness;
    filmIor = ior > 0.1f ? std::min(ior, 8.0f) : 0.1f;
    filmMin = min > 0 ? std::min(min, 1000000.0f) : 0;
    // Needs filmMin already limited. A max below min collapses the range, so 500 and 200 give 500
    // to 500; a NaN max fails the comparison and does the same.
    filmMax = max > filmMin ? std::min(max, 1000000.0f) : filmMin;
}

void ThinFilm::clear() {
    releaseCurves();
    // A thickness of 0 is what marks the film as absent; filmIor keeps its last value.
    filmThickness = 0;
    filmMin = 0;
    filmMax = 1000000;
}

void ThinFilm::readCoatingCurves(const vessa_sdk::Node& complexIor) {
    setCoatingCurves(
        complexIor.output("outErcCols").asUInt(), complexIor.output("outIrcCols").asUInt(),
        complexIor.output("outTCCols").asUInt(),
        vessa_sdk::asVec2dBuffer(complexIor.output("outErc"), nullptr),
        vessa_sdk::asVec2dBuffer(complexIor.output("outIrc"), nullptr),
        vessa_sdk::asVec2dBuffer(complexIor.output("outTC"), nullptr), complexIor.name().buf());
}

void ThinFilm::setCoatingCurves(uint64 ercColumns, uint64 ircColumns, uint64 tcColumns,
                                const BufRef& erc, const BufRef& irc, const BufRef& tc,
                                const char* owner) {
    releaseCurves();
    const PairReader ercPairs(erc), ircPairs(irc), tcPairs(tc);
    const uint64 columns = ercColumns;
    // Zero has to be turned away before the divisions by columns below, and the upper limit lets
    // the count fit the 32-bit curveCount.
    if (columns == 0 || columns != ircColumns || columns != tcColumns || columns > UINT32_MAX)
        return;
    // At least one sample per column, and at most as many as a spectrum holds.
    for (const PairReader* pairs : {&ercPairs, &ircPairs, &tcPairs})
        if (pairs->size() < columns || pairs->size() / columns > UINT32_MAX) return;
    // Both indexes are valid because the buffer holds at least one pair by now. The other two
    // buffers are spread over this same range, even with a different number of samples.
    const double first = ercPairs[0].x, last = ercPairs[ercPairs.size() - 1].x;
    if (!std::isfinite(first) || !std::isfinite(last)) return;
    if (!tabulateCurves(ercCurves, ercPairs, columns, first, last) ||
        !tabulateCurves(ircCurves, ircPairs, columns, first, last) ||
        !tabulateCurves(tcCurves, tcPairs, columns, first, last)) {
        logError("complexIor '%s': no memory for its %llu coating curves", owner,
                 (unsigned long long)columns);
        releaseCurves();
        return;
    }
    curveCount = uint32(columns);
}

}  // namespace qm::vessa
