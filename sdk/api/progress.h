#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk {

// How far a render step or a solver has come, with the timing and quality figures of the two
// solver kinds; it prints itself as one line for logs and status bars. An immutable value:
// copies share it.
class QM_API Progress : public RefersTo<IRefCounted> {
public:
    enum Type : int32 { Plain = 0, Levels = 1, Noise = 2 };

    // The value of the two remaining times when there is no estimate.
    static constexpr uint64 kNotAvailable = 4294967295u;

    Progress();
    Progress(String info, double progress);
    Progress(String info, double progress, uint64 level, uint64 elapsed, uint64 remainingLevel,
             uint64 remainingEnd, uint64 benchmark);
    Progress(String info, double progress, uint64 elapsed, uint64 benchmark, int64 targetNoise);
    Progress(IRefCounted* progress);
    Progress(const Progress& other) = default;
    Progress& operator=(const Progress& other) = default;
    ~Progress() override = default;

    Type type() const;
    // The step or solver it is about ("Space Partition", "Pendra", ...).
    String info() const;
    double progress() const;
    uint64 level() const;
    // Seconds since the render started.
    uint64 elapsed() const;
    // Estimated seconds to the next level and to the end, kNotAvailable without an estimate.
    uint64 remainingLevel() const;
    uint64 remainingEnd() const;
    uint64 benchmark() const;
    // -1 unless a noise target is set.
    int64 targetNoise() const;

    String elapsedToString() const;
    String remainingToString() const;
    // "?" without an estimate.
    String remainingLevelToString() const;
    // Empty without a caption.
    String toString() const;
};

}  // namespace qm::vessa_sdk
