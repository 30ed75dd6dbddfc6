// A sampler for the tests of code whose order of random draws is part of a path's sequence.
#pragma once

#include <string>

#include "core/sampling/random_manager.h"

namespace qm::testing {

// Names each call it answers in its log and answers with a count of the numbers handed out
// (n / 64, starting over after 63 so every number stays inside (0, 1)), so that where a value
// went shows which call it came from.
class LoggedRandom final : public vessa::RandomManager {
public:
    uint32 uniformInt(uint32) override { return took("uniformInt"), 0; }
    uint32 nextUInt() override { return took("nextUInt"), 0; }
    double sample1D() override { return took("sample1D"); }
    math::Vec2d sample2D() override { return {took("sample2D"), value()}; }
    float sample1DFloat() override { return took("sample1DFloat"); }
    math::Vec2f sample2DFloat() override { return {took("sample2DFloat"), value()}; }
    float randomFloat() override { return took("randomFloat"); }
    math::Vec2f random2Float() override { return {took("random2Float"), value()}; }
    double randomDouble() override { return took("randomDouble"); }
    math::Vec2d random2Double() override { return {took("random2Double"), value()}; }

    std::string log;

private:
    float took(const char* call) {
        log += log.empty() ? call : std::string(" ") + call;
        return value();
    }
    float value() { return float(m_count++ % 63 + 1) / 64; }
    int m_count = 0;
};

}  // namespace qm::testing
