#include "core/solvers/korvel/korvel_statistics.h"

#include "corelib/dev_switches.h"
#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

namespace {

using Counter = std::atomic<uint64> KorvelStatistics::*;

struct Reported {
    const char* label;
    Counter counter;
};

// The report's lines in order, each the label followed by the count.
constexpr Reported kReported[] = {
    {"Rays:", &KorvelStatistics::rays},
    {"nPrepareDirectLights:", &KorvelStatistics::prepareDirectLights},
    {"nComputeDirectLights:", &KorvelStatistics::computeDirectLights},
    {"nSamples:", &KorvelStatistics::samples},
    {"nHits:", &KorvelStatistics::hits},
    {"nMisses:", &KorvelStatistics::misses},
    {"nPrimaries:", &KorvelStatistics::primaries},
    {"nRefusedMediumEntries:", &KorvelStatistics::refusedMediumEntries},
};
constexpr uint64 kReportedCount = std::size(kReported);

}  // namespace

void KorvelStatistics::reset() {
    for (const Reported& line : kReported) (this->*line.counter).exchange(0);
}

void KorvelStatistics::log() const {
    if (!isDevMode()) return;
    // Read together first, so the lines show one moment of a render still counting.
    uint64 values[kReportedCount];
    for (uint64 i = 0; i < kReportedCount; ++i) values[i] = (this->*kReported[i].counter).load();
    // The log drops empty messages, so the rule opens the report.
    logInfo("=================");
    logInfo("Korvel Statistics");
    logInfo("=================");
    for (uint64 i = 0; i < kReportedCount; ++i)
        logInfo("%s%llu", kReported[i].label, static_cast<unsigned long long>(values[i]));
}

}  // namespace qm::vessa::korvel::cpu
