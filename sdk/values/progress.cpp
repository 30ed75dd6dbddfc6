/*
 * Turns progress reports into one-line texts. The constructors that take a caption build an
 * immutable, reference-counted record tagged Plain, Levels or Noise, and set the fields that kind
 * lacks to 0, or to -1 for the target noise. Accessors read through record(), which answers for a
 * null handle too, so toString() and its helpers work through them without testing for null.
 */
#include "sdk/api/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "corelib/dev_switches.h"

namespace qm::vessa_sdk {
namespace impl {

// The record behind a Progress handle; never changed once made.
class Progress : public RefCounted {
public:
    Progress(vessa_sdk::Progress::Type type, String info, double progress, uint64 level,
             uint64 elapsed, uint64 remainingLevel, uint64 remainingEnd, uint64 benchmark,
             int64 targetNoise)
        : type(type),
          info(info),
          progress(progress),
          level(level),
          elapsed(elapsed),
          remainingLevel(remainingLevel),
          remainingEnd(remainingEnd),
          benchmark(benchmark),
          targetNoise(targetNoise) {}

    // Const fields let copies of a handle share one record without locking. The elapsed and
    // remaining fields are in seconds, as duration() formats them; kNotAvailable in a remaining
    // field means there is no estimate.
    const vessa_sdk::Progress::Type type;
    const String info;
    const double progress;
    const uint64 level;
    const uint64 elapsed;
    const uint64 remainingLevel;
    const uint64 remainingEnd;
    const uint64 benchmark;
    const int64 targetNoise;
};

}  // namespace impl

namespace {

// What a handle without a record reads.
const impl::Progress& record(const RefersTo<IRefCounted>& handle) {
    // Made once, on the first call, even when threads race for it. Its fields equal those of
    // Progress(), so a null handle and a default one read alike.
    static const impl::Progress* const empty = [] {
        auto* made = new impl::Progress(Progress::Plain, String(), 0, 0, 0, 0, 0, 0, -1);
        made->incRef();  // kept for the life of the process
        return made;
    }();
    // The cast is unchecked, so what the IRefCounted constructor is given must be null or one of
    // these records.
    return handle.isNull() ? *empty : *static_cast<const impl::Progress*>(handle.impl());
}

String duration(uint64 seconds) {
    return String::formatSeconds(seconds, false);
}

// %llu takes exactly unsigned long long, and uint64 may be a different type of the same width.
unsigned long long printed(uint64 value) {
    return static_cast<unsigned long long>(value);
}

// The percentage cut to a whole number; a plain cast of NaN or of a value past 32 bits would be
// undefined.
int wholePercent(double progress) {
    // NaN is caught first because std::clamp would not stop it. Otherwise 0.756 becomes 75.6 and
    // is cut to 75, and 1e300 stops at 2147483647.
    const double percent = progress * 100.0;
    if (std::isnan(percent)) return 0;
    return static_cast<int>(std::clamp(percent, double(INT32_MIN), double(INT32_MAX)));
}

String levelsText(const Progress& value) {
    const String info = value.info(), next = value.remainingLevelToString(),
                 elapsed = value.elapsedToString();
    if (value.remainingEnd() == Progress::kNotAvailable)
        return String::format("%s | Level: %llu | Next: %s | Elapsed: %s | Bench: %llu", info.buf(),
                              printed(value.level()), next.buf(), elapsed.buf(),
                              printed(value.benchmark()));
    return String::format("%s | Level: %llu | Next: %s | Elapsed: %s | Remaining: %s | Bench: %llu",
                          info.buf(), printed(value.level()), next.buf(), elapsed.buf(),
                          value.remainingToString().buf(), printed(value.benchmark()));
}

// Below 100 % the solver is rendering, up to 200 % post-processing, up to 300 % finishing; past
// that only the throughput is shown.
String noiseText(const Progress& value) {
    const String info = value.info();
    // Interactive developer renders report frames per second as a negative progress.
    if (!(value.progress() >= 0.0) && vessa::isDevModeA())
        return String::format("%s | FPS: %.2f", info.buf(), -value.progress());
    // In float, values a hair under 100 round up to it: 0.99999999 gives exactly 100 and so reads
    // Complete.
    const float percent = float(value.progress() * 100.0);
    const String elapsed = value.elapsedToString();
    String text;
    // The negated comparison takes NaN along with zero and negatives. Further down, the 99.99 cap
    // keeps 99.996 from printing as 100.00. Above 300 no branch matches and the text stays empty.
    if (!(percent >= 1e-6f) || (percent > 200.0f && percent <= 300.0f))
        text = String::format("%s | Elapsed: %s", info.buf(), elapsed.buf());
    else if (percent < 100.0f)
        text = String::format("%s | Elapsed: %s | Progress: %.2f%%", info.buf(), elapsed.buf(),
                              double(std::min(percent, 99.99f)));
    else if (percent == 100.0f)
        text = String::format("%s | Elapsed: %s | Complete", info.buf(), elapsed.buf());
    else if (percent <= 200.0f)
        text = String::format("%s | Elapsed: %s | Post-processing...", info.buf(), elapsed.buf());
    if (value.benchmark() != 0) text << " | Bench: " << String::format(value.benchmark());
    return text;
}

}  // namespace

Progress::Progress() : Progress(String(), 0.0) {}

Progress::Progress(String info, double progress)
    : RefersTo(new impl::Progress(Plain, info, progress, 0, 0, 0, 0, 0, -1)) {}

Progress::Progress(String info, double progress, uint64 level, uint64 elapsed,
                   uint64 remainingLevel, uint64 remainingEnd, uint64 benchmark)
    : RefersTo(new impl::Progress(Levels, info, progress, level, elapsed, remainingLevel,
                                  remainingEnd, benchmark, -1)) {}

// The overloads differ by argument count: seven make Levels, five make Noise. Progress("a", 0.75,
// 6, 7, 8) has elapsed 6, benchmark 7 and target noise 8.
Progress::Progress(String info, double progress, uint64 elapsed, uint64 benchmark,
                   int64 targetNoise)
    : RefersTo(
          new impl::Progress(Noise, info, progress, 0, elapsed, 0, 0, benchmark, targetNoise)) {}

Progress::Progress(IRefCounted* progress) : RefersTo(progress) {}

Progress::Type Progress::type() const {
    return record(*this).type;
}
String Progress::info() const {
    return record(*this).info;
}
double Progress::progress() const {
    return record(*this).progress;
}
uint64 Progress::level() const {
    return record(*this).level;
}
uint64 Progress::elapsed() const {
    return record(*this).elapsed;
}
uint64 Progress::remainingLevel() const {
    return record(*this).remainingLevel;
}
uint64 Progress::remainingEnd() const {
    return record(*this).remainingEnd;
}
uint64 Progress::benchmark() const {
    return record(*this).benchmark;
}
int64 Progress::targetNoise() const {
    return record(*this).targetNoise;
}

String Progress::elapsedToString() const {
    return duration(elapsed());
}

// There is no "?" form here: kNotAvailable prints as a plain number of seconds, so levelsText
// tests remainingEnd() before it calls this.
String Progress::remainingToString() const {
    return duration(remainingEnd());
}

// The test is `>=`, so values above kNotAvailable read as "?" too.
String Progress::remainingLevelToString() const {
    return remainingLevel() >= kNotAvailable ? String("?") : duration(remainingLevel());
}

String Progress::toString() const {
    // An empty caption silences the whole text, benchmark included.
    if (info().isEmpty()) return String();
    switch (type()) {
        case Plain:
            return String::format("%s: %d%%", info().buf(), wholePercent(progress()));
        case Levels:
            return levelsText(*this);
        case Noise:
            return noiseText(*this);
    }
    return String();
}

}  // namespace qm::vessa_sdk
