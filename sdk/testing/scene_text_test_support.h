// Scene documents compared across a moment: their time line is all that may differ.
#pragma once

#include <string>

namespace qm::vessa_sdk::testing {

// The document less its "# time:" line, so that two texts written a second apart compare equal.
inline std::string withoutTimeLine(const std::string& text) {
    const size_t time = text.find("# time:");
    if (time == std::string::npos) return text;
    const size_t end = text.find('\n', time);
    return text.substr(0, time) + (end == std::string::npos ? std::string() : text.substr(end));
}

}  // namespace qm::vessa_sdk::testing
