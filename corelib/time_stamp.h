#pragma once

#include <ctime>

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::sys {

namespace impl {

// One moment, read once and never changed: a monotonic counter for durations and the calendar
// time with its local and UTC breakdown for dates. A breakdown that cannot be computed is zero.
class Time final : public RefCounted {
public:
    Time();

    int64 counter = 0;  // nanoseconds of the monotonic clock
    int64 seconds = 0;  // seconds since 1970-01-01 00:00:00 UTC
    std::tm local{};
    std::tm utc{};

private:
    ~Time() override = default;
};

}  // namespace impl

// A time stamp taken when constructed. Copies share the one immutable record.
class QM_API Time : public RefersTo<IRefCounted> {
public:
    // strftime codes: "2024-05-01T14:03:09+0200" and "01-05-2024 02:03:09".
    static constexpr const char* Fmt_Iso8601 = "%FT%T%z";
    static constexpr const char* Fmt_VessaDateTime = "%d-%m-%Y %I:%M:%S";

    Time();
    static Time now() { return Time(); }

    // The counter reading (monotonic nanoseconds).
    int64 value() const;

    // Microseconds from `a` to `b`, truncated toward zero; a `b` earlier than `a` gives the
    // two's-complement of the negative count.
    static uint64 diff(const Time& a, const Time& b);
    uint64 elapsed() const { return diff(*this, now()); }
    static String diffToString(uint64 microseconds);
    static String diffToSTring(const Time& a, const Time& b);
    String elapsedToString() const;

    // The stored local (or UTC) breakdown written with strftime codes.
    String format(const char* fmt, bool local = true) const;
    // The current moment written with strftime codes.
    static String strftime(const char* fmt, bool local = true);
    // The current local year; 0 when local time is unknown.
    static uint64 year();

private:
    QM_HIDDEN const impl::Time& record() const;
};

}  // namespace qm::sys
