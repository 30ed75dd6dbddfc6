#pragma once

// Everything is hidden by default; QM_API marks what the shared library exports to hosts.
#define QM_API __attribute__((visibility("default")))

// Undecorated exports (extern "C") that hosts and node libraries look up by name.
#define QM_C_API extern "C" QM_API

// Members of an exported class that hosts never call (private helpers).
#define QM_HIDDEN __attribute__((visibility("hidden")))
