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

// The lines of `text`: one more than its line feeds.
inline uint64_t lineCount(const qm::String& text) {
    uint64_t lines = 1;
    for (uint64_t i = 0; i < text.len(); ++i) lines += text.buf()[i] == '\n';
    return lines;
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
