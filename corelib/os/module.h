#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// Loading dynamic modules (node libraries, optional modules) and binding their entry points by
// name. Nothing here logs: after a null or false result the last-error record holds the reason
// under "qmOpen", "qmSym" or "qmClose".
namespace qm::os {

// The dynamic loader's handle of a module; null stands for no module.
using ModuleHandle = void*;

// Loads a module. The empty name gives the library's own module. A name with a "/" is loaded
// from that path; a bare name is looked for in each of `searchDirs` in turn (an entry naming a
// file stands for its folder), then by the system's own search. Missing search folders are named
// at the end of the record's message. The process environment is never changed.
QM_API ModuleHandle qmOpen(const String& name, const StringVector& searchDirs = StringVector());
// The address of an exported symbol of `module`, or of the library itself when `module` is null.
QM_API void* qmSym(const String& symbol, ModuleHandle module);
// Releases a module; true also for null and for the library's own module, which is never
// released.
QM_API bool qmClose(ModuleHandle module);
// Like qmSym, but only a symbol that `module` itself defines: the loader also finds the symbols of
// a module's dependencies (the C library, the SDK), and those count as missing here.
QM_API void* qmOwnSym(const String& symbol, ModuleHandle module);
// The canonical path of a loaded module's file; null stands for the library's own module, which is
// the program itself when the library is built into it. Empty when the loader cannot tell.
QM_API String modulePath(ModuleHandle module);
// The exported name of the symbol at `address` (a function a module exports); empty when the
// loader knows no exported symbol there.
String exportedSymbolName(const void* address);

}  // namespace qm::os
