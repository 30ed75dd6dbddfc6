// Shared set-up of the fuzz targets: the log kept quiet, the input as text, and a private folder
// for the files the readers need, removed when the run ends.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "corelib/log.h"
#include "corelib/string.h"

namespace vessa_fuzz {

// The input read front to back; past its end every byte is 0.
struct Bytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    // Few distinct values, so that points coincide, with a NaN and huge values among them.
    float coordinate() {
        const uint8_t b = next();
        if (b == 0x7F) return __builtin_nanf("");
        if (b == 0x7E) return 3e9f;
        if (b == 0x81) return -3e9f;
        return static_cast<float>(static_cast<int8_t>(b)) * 0.25f;
    }
};

inline void ignoreMessage(void*, qm::LogType, const char*) {}

inline void check(bool condition) {
    if (!condition) std::abort();
}

// Refused input is logged; keep it off the console and out of the start-up list, which would
// otherwise grow for the whole run.
inline void quietLog() {
    static int context = 0;
    qm::subscribeLog(&context, &ignoreMessage);
    qm::flushStartupMessages();
}

// The fuzz input as text, embedded NULs kept.
inline qm::String fuzzText(const uint8_t* data, size_t size) {
    // A length of 0 would mean "up to the first NUL" to the String constructor.
    return size ? qm::String(reinterpret_cast<const char*>(data), size) : qm::String();
}

// Kept alive past the exit handler that removes it.
inline const std::string& workFolder() {
    static const std::string* folder = [] {
        char name[] = "/tmp/vessa-fuzz-XXXXXX";
        check(mkdtemp(name) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workFolder(), ignored);
        });
        return new std::string(name);
    }();
    return *folder;
}

// `folder`, made or emptied: a run's files start from nothing.
inline void emptyFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

inline void writeInput(const std::string& path, const unsigned char* data, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    check(out != nullptr);
    check(std::fwrite(data, 1, size, out) == size);
    check(std::fclose(out) == 0);
}

}  // namespace vessa_fuzz
