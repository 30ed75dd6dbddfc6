// Numbers from a Python oracle: a script (run by the system's interpreter, which sees Debian's
// ephem and numpy) prints one row of numbers a line, and the test compares its own values row
// by row.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk::testing {

using Rows = std::vector<std::vector<double>>;

// The rows the script printed; empty (with a test failure) when it did not run through.
inline Rows pythonRows(const std::string& script) {
    const qm::testing::TempFolder folder;
    const std::string output = folder / "rows.txt";
    const int status = qm::testing::runPython(folder, script, "> " + output);
    EXPECT_EQ(status, 0) << script;
    if (status != 0) return {};
    Rows rows;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double value; fields >> value;) row.push_back(value);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace qm::vessa_sdk::testing
