// The console side of the log: tagged lines on standard output, coloured with ANSI codes only
// when standard output is a terminal, so redirected output stays plain text.
#include "corelib/log_console.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace qm {
namespace {

// Console text attributes, as bits: intensity 8, red 4, green 2, blue 1.
constexpr uint16 kNotCaptured = 0xFFFF;
constexpr uint16 kPlain = 0x07;
constexpr uint16 kBrightRed = 0x0C;
constexpr uint16 kBrightYellow = 0x0E;
constexpr uint16 kBrightCyan = 0x0B;

// The attributes the console had before the log first coloured it. A terminal starts in its
// own default colours, which the reset sequence restores.
std::atomic<uint16> savedAttributes{kNotCaptured};

bool stdoutIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

// Colour goes only to a terminal, asked every time: standard output may be redirected at any
// moment. The first time it is a terminal, its attributes count as captured.
bool colourConsole() {
    if (!stdoutIsTerminal()) return false;
    uint16 expected = kNotCaptured;
    savedAttributes.compare_exchange_strong(expected, kPlain);
    return true;
}

const char* ansiSequence(uint16 attributes) {
    switch (attributes) {
        case kBrightRed:
            return "\x1b[1;31m";
        case kBrightYellow:
            return "\x1b[1;33m";
        case kBrightCyan:
            return "\x1b[1;36m";
        default:
            return "\x1b[0m";
    }
}

void writeToStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The whole line goes out in one write, so lines of two threads interleave only as lines.
void printTagged(const char* tag, uint16 colour, const char* text) {
    std::string line;
    if (colourConsole()) {
        line += ansiSequence(colour);
        line += tag;
        line += ansiSequence(savedAttributes.load());
    } else {
        line += tag;
    }
    line += ' ';
    line += text;
    line += '\n';
    writeToStdout(line);
}

struct Tag {
    const char* text;
    LogType type;
};
constexpr Tag kTags[] = {
    {"[INFO]", LogType::Info}, {"[WARN]", LogType::Warning}, {"[ERROR]", LogType::Error}};

void printTyped(LogType type, const char* text) {
    switch (type) {
        case LogType::Info:
            return printTagged(kTags[0].text, kBrightCyan, text);
        case LogType::Warning:
            return printTagged(kTags[1].text, kBrightYellow, text);
        case LogType::Error:
            return printTagged(kTags[2].text, kBrightRed, text);
        default:
            return;
    }
}

}  // namespace

void impl::printLogMessage(LogType type, const char* text) {
    if (type == LogType::Progress) return;
    if (type != LogType::Custom) return printTyped(type, text);

    // A Custom text whose part up to its first "]" is a known tag prints as that type, with the
    // rest of the text unchanged.
    if (const char* close = std::strchr(text, ']')) {
        const size_t tagLength = size_t(close - text) + 1;
        for (const Tag& tag : kTags)
            if (std::strlen(tag.text) == tagLength && std::memcmp(text, tag.text, tagLength) == 0)
                return printTyped(tag.type, close + 1);
    }
    writeToStdout(std::string(text) + '\n');
}

void setConsoleColor(ConsoleColor color) {
    uint16 attributes;
    switch (color) {
        case ConsoleColor::Default:
            attributes = kPlain;
            break;
        case ConsoleColor::Red:
            attributes = kBrightRed;
            break;
        case ConsoleColor::Yellow:
            attributes = kBrightYellow;
            break;
        case ConsoleColor::Cyan:
            attributes = kBrightCyan;
            break;
        default:
            return;
    }
    if (!colourConsole()) return;
    writeToStdout(ansiSequence(attributes));
}

void resetConsoleColor() {
    if (savedAttributes.load() == kNotCaptured || !stdoutIsTerminal()) return;
    writeToStdout(ansiSequence(savedAttributes.load()));
}

}  // namespace qm
