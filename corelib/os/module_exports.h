#pragma once

#include <link.h>

#include <cstdint>

#include "corelib/os/module.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

namespace qm::os {

// The names a loaded module itself defines, read in place from the dynamic symbol table of its
// image through the image's own hash tables: the names qmOwnSym can find in the module, and no
// name of another module. Asking for a missing name costs a few comparisons, where the loader
// searches every module in scope and formats an error. The module must stay loaded while this is
// used.
class ModuleExports {
public:
    explicit ModuleExports(ModuleHandle module);

    // False when the table could not be read (no module, no table): then nothing is defined.
    bool readable() const;
    bool defines(const char* name) const;
    // Every defined name, in table order.
    StringVector names() const;

private:
    bool isDefined(uint64 index) const;
    bool isNamed(uint64 index, const char* name) const;
    uint64 symbolCount() const;

    const ElfW(Sym) * m_symbols = nullptr;
    const char* m_names = nullptr;
    uint64 m_namesSize = 0;
    const uint32_t* m_hash = nullptr;
    const uint32_t* m_gnuHash = nullptr;
};

}  // namespace qm::os
