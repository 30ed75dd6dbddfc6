#pragma once

#include <tuple>

#include "corelib/ds_vector.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_records.h"

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

// The records of the spectral node types, each a TextureInfo followed by its own part. Spectra
// are (wavelength, value) pairs.
namespace qm::vessa_sdk::nodes {

using Spectrum = ds::Vector<math::Vec2d>;

// A grid of reflection or transmission coefficients as an optical-constant XML document gives
// it: which of its parts were found, its (wavelength nm, coefficient) pairs row by row (row i,
// column j at i x columns + j) and, when a check failed, why. Read by the XML reader, which
// defines readXml and parseValues.
struct TabulatedCoefficients {
    TabulatedCoefficients() = default;
    TabulatedCoefficients(const TabulatedCoefficients&) = delete;
    // Every field; the source keeps no pairs.
    TabulatedCoefficients& operator=(TabulatedCoefficients&& other) noexcept = default;

    // Every field as a new table has it, but the pairs keep their room: a node reads its grids
    // again at every Prep.
    void clear();
    // Resets `table`, then reads the grid below `element` (null allowed); true when its values
    // were found and parseValues accepted them.
    static bool readXml(const tinyxml2::XMLElement* element, TabulatedCoefficients& table);
    // Checks the values text against the row and column counts and rebuilds the pairs; on a
    // failure `error` says why and nothing is logged.
    bool parseValues();

    double startWavelength = 0.0;  // metres, the first row's
    double endWavelength = 0.0;    // metres, the last row's
    uint64 rows = 0;
    uint64 columns = 0;
    String valuesText;
    Spectrum pairs;
    bool hasStart = false;
    bool hasEnd = false;
    bool hasRows = false;
    bool hasColumns = false;
    bool hasValues = false;
    bool valid = false;
    String error;
};

struct ComplexIorInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() {
        return std::tie(type, dir, file, ext, data, outValue, outIorN, outIorK, outErcCols, outErc,
                        outIrcCols, outIrc, outTCCols, outTC, outHaveTabulatedData);
    }

    // Mean index 1.5, no curves, the grey preset colour and empty tables.
    void resetData();

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(String, dir);
    VESSA_NODE_INPUT(String, file);
    VESSA_NODE_INPUT(String, ext);
    VESSA_NODE_INPUT(String, data);
    VESSA_NODE_OUTPUT(outValue);
    VESSA_NODE_OUTPUT(outIorN);
    VESSA_NODE_OUTPUT(outIorK);
    VESSA_NODE_OUTPUT(outErcCols);
    VESSA_NODE_OUTPUT(outErc);
    VESSA_NODE_OUTPUT(outIrcCols);
    VESSA_NODE_OUTPUT(outIrc);
    VESSA_NODE_OUTPUT(outTCCols);
    VESSA_NODE_OUTPUT(outTC);
    VESSA_NODE_OUTPUT(outHaveTabulatedData);
    double meanIor = 1.5;
    Spectrum iorN;
    Spectrum iorK;
    math::Rgba presetColor{0.5, 0.5, 0.5, 1.0};
    TabulatedCoefficients externalReflection;
    TabulatedCoefficients internalReflection;
    TabulatedCoefficients transmission;
};

struct SpdInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(type, path, data, outSpectrum); }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(interfaces::INode*, path);
    VESSA_NODE_INPUT(String, data);
    VESSA_NODE_OUTPUT(outSpectrum);
    Spectrum spectrum;
    // The spectral quantity of the preset.
    String quantity{"radiance"};
    math::Rgba displayColor{1.0, 1.0, 0.0, 1.0};
};

struct SpectrumInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(points, data, outPoints); }

    VESSA_NODE_INPUT(BufRef, points);
    VESSA_NODE_INPUT(String, data);
    VESSA_NODE_OUTPUT(outPoints);
    Spectrum spectrum;
    math::Rgba displayColor{0.5, 0.5, 0.5, 1.0};
};

struct TemperatureInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(value, outSpectrum); }

    VESSA_NODE_INPUT(double, value);
    VESSA_NODE_OUTPUT(outSpectrum);
    Spectrum spectrum;
};

}  // namespace qm::vessa_sdk::nodes
