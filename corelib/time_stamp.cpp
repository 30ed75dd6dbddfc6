#include "corelib/time_stamp.h"

#include <cstring>
#include <vector>

namespace qm::sys {

namespace {

constexpr int64 kNanosecondsPerMicrosecond = 1000;
constexpr size_t kStrftimeStep = 100;

int64 monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The calendar breakdowns of `seconds`; a conversion the C library refuses stays all zero.
void breakDown(int64 seconds, std::tm& local, std::tm& utc) {
    const std::time_t moment = std::time_t(seconds);
    if (!localtime_r(&moment, &local)) local = std::tm{};
    if (!gmtime_r(&moment, &utc)) utc = std::tm{};
}

// strftime into a buffer that grows by 100 bytes while the text does not fit. A format whose
// expansion is empty reports 0 for every size, so the growth stops at a bound that no real
// expansion of the format can reach.
String strftimeText(const char* fmt, const std::tm& moment) {
    if (String::isNullOrEmpty(fmt)) return String();
    const size_t limit = 4096 + 256 * std::strlen(fmt);
    std::vector<char> buffer;
    for (size_t size = kStrftimeStep; size <= limit; size += kStrftimeStep) {
        buffer.resize(size);
        const size_t written = ::strftime(buffer.data(), size, fmt, &moment);
        if (written) return String(buffer.data(), written);
    }
    return String();
}

}  // namespace

impl::Time::Time() : counter(monotonicNanoseconds()), seconds(int64(std::time(nullptr))) {
    breakDown(seconds, local, utc);
}

Time::Time() : RefersTo(new impl::Time()) {}

const impl::Time& Time::record() const {
    return *static_cast<const impl::Time*>(m_impl);
}

int64 Time::value() const {
    return record().counter;
}

uint64 Time::diff(const Time& a, const Time& b) {
    // Signed division truncates toward zero; the cast keeps a negative count as its
    // two's-complement.
    return uint64((b.record().counter - a.record().counter) / kNanosecondsPerMicrosecond);
}

String Time::diffToString(uint64 microseconds) {
    return String::formatMicroSeconds(microseconds, false);
}

String Time::diffToSTring(const Time& a, const Time& b) {
    return diffToString(diff(a, b));
}

String Time::elapsedToString() const {
    return diffToString(elapsed());
}

String Time::format(const char* fmt, bool local) const {
    return strftimeText(fmt, local ? record().local : record().utc);
}

String Time::strftime(const char* fmt, bool local) {
    std::tm localMoment{}, utcMoment{};
    breakDown(int64(std::time(nullptr)), localMoment, utcMoment);
    return strftimeText(fmt, local ? localMoment : utcMoment);
}

uint64 Time::year() {
    const std::time_t moment = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&moment, &local)) return 0;
    return uint64(int64(local.tm_year) + 1900);
}

}  // namespace qm::sys
