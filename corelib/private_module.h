#pragma once

#include <type_traits>

#include "corelib/string.h"

// The library's own files that lie beside it (its colour configuration, its private modules), and
// the loading of a private module: a part of the library kept in a module of its own so that its
// dependencies load only when a program first needs them.
namespace qm {

// `relative` joined to the folder of the library's own file (of the program when the library is
// built into it), whether or not anything lies there.
String besideLibrary(const String& relative);

// Where the private module `file` lies: in the "vessa" folder beside the library.
String privateModulePath(const String& file);

// Opens the module at `path` and returns the address of its own symbol `entry`. Null, after one
// logged error naming the path and the loader's reason, when either fails. The caller keeps the
// result for the life of the process: a private module is never released.
void* openPrivateModule(const String& path, const char* entry);

// What the entry `entry` of the private module `file` makes: an entry of type `Create` takes
// `arguments` and returns a new object. Null, after the one logged error, when either fails to
// load.
template <class Create, class... Arguments>
std::invoke_result_t<Create, Arguments...> makeFromPrivateModule(const String& file,
                                                                 const char* entry,
                                                                 Arguments... arguments) {
    const auto create = reinterpret_cast<Create>(openPrivateModule(privateModulePath(file), entry));
    return create ? create(arguments...) : nullptr;
}

}  // namespace qm
