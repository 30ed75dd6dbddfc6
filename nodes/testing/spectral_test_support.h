// What the tests of the spectral nodes share: the pairs a curve output hands out, read as a
// consumer reads them; a complexIor node given grids; counting a message in a log; and the rows
// of the colour oracle (nodes/testdata/colour), which computes Planck's law and the colours of
// curves in numpy.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::testing {

// The buffer's pairs, element by element through its stride and offset.
inline std::vector<math::Vec2d> pairsOf(const BufRef& buffer) {
    std::vector<math::Vec2d> pairs;
    for (uint64 k = 0; k < buffer.count; ++k)
        pairs.push_back(*static_cast<const math::Vec2d*>(buffer.element(k)));
    return pairs;
}

// Gives a complexIor node's three coefficient grids the one pair (400 nm, 0.5) each and
// prepares it; false when a step failed.
inline bool prepareWithOnePairGrids(Node node) {
    static const double pair[] = {400, 0.5};
    for (const char* input : {"ercData", "ircData", "tcData"}) {
        const BufRef grid{const_cast<double*>(pair), DataType::Vec2d, 1, 0, 0, false};
        if (!node.input(input).setBuffer(grid)) return false;
    }
    return node.nodePrep();
}

// How many times `part` occurs in `text`, overlaps included.
inline size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each line of the oracle's answer to `arguments` as numbers.
inline std::vector<std::vector<double>> colourOracleRows(const std::string& arguments) {
    std::istringstream lines(
        pythonOracle("../../nodes/testdata/colour/colour_oracle.py", arguments));
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream numbers(line);
        rows.emplace_back();
        for (double value; numbers >> value;) rows.back().push_back(value);
    }
    return rows;
}

}  // namespace qm::vessa_sdk::testing
