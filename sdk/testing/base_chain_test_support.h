// A definition text with a long chain of bases, for the parser's tests and benchmarks.
#pragma once

#include <string>

namespace qm::vessa_sdk::testing {

// A definition text of `length` types, "t0" to "t<length-1>", each based on the one before and
// adding one real input of its own, "i<index>".
inline std::string baseChainText(int length) {
    std::string text = "{";
    for (int i = 0; i < length; ++i) {
        const std::string index = std::to_string(i);
        if (i > 0) text += ",\n";
        text += "\"t" + index + "\": {";
        if (i > 0) text += "\"bases\": [\"t" + std::to_string(i - 1) + "\"], ";
        text += "\"inputs\": {\"i" + index + "\": {\"type\": \"real\", \"value\": " + index + "}}}";
    }
    return text + "}";
}

}  // namespace qm::vessa_sdk::testing
