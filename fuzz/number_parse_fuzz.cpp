// Feeds arbitrary text to String::parse for every target, as scene files and settings reach it.
// Any crash or sanitizer report is a bug; so is an integer parse that fails without leaving 0,
// or a parsed integer whose own decimal text does not read back as the same value silently.
#include <cstddef>
#include <cstdint>

#include "corelib/log.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace number_parse_fuzz {

using vessa_fuzz::check;

namespace {

int g_messages = 0;

void countMessage(void*, qm::LogType, const char*) {
    ++g_messages;
}

template <class T>
void parseInteger(const qm::String& text) {
    for (const auto radix : {qm::String::Decimal, qm::String::Hexadecimal}) {
        T out = T(1);
        if (!qm::String::parse(text, out, radix)) {
            check(out == 0);
            continue;
        }
        const int before = g_messages;
        T back = T(1);
        check(qm::String::parse(qm::String::format(out), back, qm::String::Decimal));
        check(back == out && g_messages == before);
    }
}

}  // namespace

int initialize(int*, char***) {
    // Narrowing warnings are counted, and kept off the console and out of the start-up list.
    static int context = 0;
    qm::subscribeLog(&context, &countMessage);
    qm::flushStartupMessages();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    parseInteger<signed char>(text);
    parseInteger<unsigned char>(text);
    parseInteger<short>(text);
    parseInteger<unsigned short>(text);
    parseInteger<int>(text);
    parseInteger<unsigned int>(text);
    parseInteger<qm::int64>(text);
    parseInteger<qm::uint64>(text);

    double real = 0;
    float single = 0;
    bool flag = false;
    char character = 0;
    qm::math::Argb8 color;
    qm::String::parse(text, real);
    qm::String::parse(text, single);
    qm::String::parse(text, flag);
    qm::String::parse(text, character);
    qm::String::parse(text, color);
    return 0;
}

}  // namespace number_parse_fuzz

VESSA_FUZZ_TARGET(number_parse_fuzz, number_parse_fuzz::initialize, number_parse_fuzz::run);
