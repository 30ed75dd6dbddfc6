// Helpers shared by the tests of the core library.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "corelib/log.h"
#include "corelib/string_vector.h"

namespace qm::testing {

// Switches the process to a locale that writes a decimal comma for as long as it lives, so a
// test can prove that number text does not follow the process locale. `active()` is false when
// no such locale is installed; the caller then skips.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        m_previous = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_active = *std::localeconv()->decimal_point == ',';
                if (m_active) return;
            }
        }
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Switches to a decimal-comma locale for the rest of the test, or skips the test without one.
#define QM_USE_DECIMAL_COMMA_LOCALE()                     \
    ::qm::testing::DecimalCommaLocale decimalCommaLocale; \
    if (!decimalCommaLocale.active()) GTEST_SKIP() << "no decimal-comma locale installed"

// What `action` prints to standard output, log lines included. For test programs that never
// flush the log: before the flush every message is printed. The empty message first lets a
// message equal to the last one logged by an earlier test through.
template <class Action>
std::string consoleOutputOf(Action&& action) {
    logNewLine();
    ::testing::internal::CaptureStdout();
    action();
    return ::testing::internal::GetCapturedStdout();
}

// A string list as standard strings, so that a failed comparison prints every element.
inline std::vector<std::string> texts(const StringVector& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.emplace_back(s.buf());
    return out;
}

}  // namespace qm::testing
