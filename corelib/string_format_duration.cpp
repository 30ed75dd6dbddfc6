// Durations and calendar moments as Strings.
#include <ctime>
#include <string>

#include <fmt/format.h>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

constexpr uint64 kMicrosecondsPerMillisecond = 1000;
constexpr uint64 kMillisecondsPerSecond = 1000;
constexpr uint64 kSecondsPerMinute = 60;
constexpr uint64 kSecondsPerHour = 3600;

// `fields` runs from hours down to the unit of the count: {h, m, s}, {h, m, s, ms} or
// {h, m, s, ms, µs}. The text starts at the largest non-zero field. Milliseconds with
// microseconds read as one decimal number of milliseconds, so the microseconds are written with
// three digits ("4.005ms").
String durationText(const uint64* fields, int count, bool colons) {
    static const char* const kUnits[] = {"h", "m", "s", "ms", "\xce\xbcs"};
    int first = 0;
    while (first < count - 1 && fields[first] == 0) ++first;

    std::string text;
    for (int i = first; i < count; ++i) {
        if (i > first) text += colons ? ":" : " ";
        if (colons) {
            fmt::format_to(std::back_inserter(text), "{}", fields[i]);
        } else if (i == 3 && count == 5) {
            fmt::format_to(std::back_inserter(text), "{}.{:03}ms", fields[3], fields[4]);
            break;
        } else {
            fmt::format_to(std::back_inserter(text), "{}{}", fields[i], kUnits[i]);
        }
    }
    return impl::fromBytes(text);
}

// Hours are not reduced modulo 24; the other fields are.
void splitSeconds(uint64 seconds, uint64* fields) {
    fields[0] = seconds / kSecondsPerHour;
    fields[1] = seconds / kSecondsPerMinute % 60;
    fields[2] = seconds % kSecondsPerMinute;
}

}  // namespace

String String::formatSeconds(uint64 seconds, bool colons) {
    uint64 fields[3];
    splitSeconds(seconds, fields);
    return durationText(fields, 3, colons);
}

String String::formatMilliSeconds(uint64 milliseconds, bool colons) {
    uint64 fields[4];
    splitSeconds(milliseconds / kMillisecondsPerSecond, fields);
    fields[3] = milliseconds % kMillisecondsPerSecond;
    return durationText(fields, 4, colons);
}

String String::formatMicroSeconds(uint64 microseconds, bool colons) {
    uint64 fields[5];
    const uint64 milliseconds = microseconds / kMicrosecondsPerMillisecond;
    splitSeconds(milliseconds / kMillisecondsPerSecond, fields);
    fields[3] = milliseconds % kMillisecondsPerSecond;
    fields[4] = microseconds % kMicrosecondsPerMillisecond;
    return durationText(fields, 5, colons);
}

String String::formatTime(uint64 seconds) {
    const std::time_t moment = seconds ? std::time_t(seconds) : std::time(nullptr);
    std::tm local{};
    // asctime_r refuses years that do not fit its 26 bytes; the larger buffer is only headroom.
    char text[64];
    if (moment < 0 || !localtime_r(&moment, &local) || !asctime_r(&local, text)) return String();
    return String(text).trim();
}

}  // namespace qm
