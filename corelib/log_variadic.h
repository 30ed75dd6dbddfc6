#pragma once

#include <cstdarg>

// Defines `void function(const char* fmt, ...)`, which hands its arguments to
// `writer(type, fmt, args)` when `enabled` holds.
#define QM_DEFINE_LOG_FUNCTION(function, type, writer, enabled) \
    void function(const char* fmt, ...) {                       \
        if (!(enabled)) return;                                 \
        va_list args;                                           \
        va_start(args, fmt);                                    \
        writer(type, fmt, args);                                \
        va_end(args);                                           \
    }
