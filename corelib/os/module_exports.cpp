#include "corelib/os/module_exports.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

// A module's own exports, read from the dynamic symbol table of its loaded image: asking the
// loader name by name costs a failed search through every module in scope for each name that is
// missing, and a library's types ask for thousands of entry points, most of which do not exist.
namespace qm::os {
namespace {

// The loader rewrites the table addresses to run-time ones where the dynamic section is writable
// and leaves them as offsets where it is not; an offset is below the load address.
template <class T>
const T* atAddress(const link_map* map, ElfW(Addr) value) {
    const ElfW(Addr) address = value < map->l_addr ? value + map->l_addr : value;
    return reinterpret_cast<const T*>(address);
}

uint32_t gnuHash(const char* name) {
    uint32_t hash = 5381;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = hash * 33 + *c;
    return hash;
}

uint32_t sysvHash(const char* name) {
    uint32_t hash = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        hash = (hash << 4) + *c;
        const uint32_t high = hash & 0xf0000000;
        if (high) hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

}  // namespace

ModuleExports::ModuleExports(ModuleHandle module) {
    link_map* map = nullptr;
    if (!module || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
    for (const ElfW(Dyn)* entry = map->l_ld; entry && entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
            case DT_SYMTAB:
                m_symbols = atAddress<ElfW(Sym)>(map, entry->d_un.d_ptr);
                break;
            case DT_STRTAB:
                m_names = atAddress<char>(map, entry->d_un.d_ptr);
                break;
            case DT_STRSZ:
                m_namesSize = entry->d_un.d_val;
                break;
            case DT_HASH:
                m_hash = atAddress<uint32_t>(map, entry->d_un.d_ptr);
                break;
            case DT_GNU_HASH:
                m_gnuHash = atAddress<uint32_t>(map, entry->d_un.d_ptr);
                break;
            default:
                break;
        }
    }
    if (!m_symbols || !m_names || (!m_hash && !m_gnuHash)) m_symbols = nullptr;
}

bool ModuleExports::readable() const {
    return m_symbols != nullptr;
}

// Defined here, visible to other modules: what the loader can bind to in this module.
bool ModuleExports::isDefined(uint64 index) const {
    const ElfW(Sym)& symbol = m_symbols[index];
    const unsigned binding = ELF64_ST_BIND(symbol.st_info);
    return symbol.st_shndx != SHN_UNDEF && symbol.st_name < m_namesSize &&
           (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE) &&
           ELF64_ST_VISIBILITY(symbol.st_other) != STV_HIDDEN;
}

bool ModuleExports::isNamed(uint64 index, const char* name) const {
    return isDefined(index) && std::strcmp(m_names + m_symbols[index].st_name, name) == 0;
}

// The GNU table: a Bloom filter, then the chain of the name's bucket, whose entries end with an
// odd hash. The classic table: a bucket and its chain of indices.
bool ModuleExports::defines(const char* name) const {
    if (!m_symbols || !name) return false;
    if (m_gnuHash) {
        const uint32_t bucketCount = m_gnuHash[0], firstHashed = m_gnuHash[1];
        const uint32_t bloomWords = m_gnuHash[2], shift = m_gnuHash[3];
        if (bucketCount == 0 || bloomWords == 0) return false;
        const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(m_gnuHash + 4);
        const uint32_t* buckets = reinterpret_cast<const uint32_t*>(bloom + bloomWords);
        const uint32_t* chains = buckets + bucketCount;
        const uint32_t hash = gnuHash(name);
        constexpr uint32_t bits = sizeof(ElfW(Addr)) * 8;
        const ElfW(Addr) word = bloom[(hash / bits) % bloomWords];
        const ElfW(Addr) mask =
            (ElfW(Addr)(1) << (hash % bits)) | (ElfW(Addr)(1) << ((hash >> shift) % bits));
        if ((word & mask) != mask) return false;
        uint32_t index = buckets[hash % bucketCount];
        if (index < firstHashed) return false;
        for (;; ++index) {
            const uint32_t entry = chains[index - firstHashed];
            if ((entry | 1) == (hash | 1) && isNamed(index, name)) return true;
            if (entry & 1) return false;
        }
    }
    const uint32_t bucketCount = m_hash[0];
    if (bucketCount == 0) return false;
    const uint32_t* buckets = m_hash + 2;
    const uint32_t* chains = buckets + bucketCount;
    for (uint32_t index = buckets[sysvHash(name) % bucketCount]; index != STN_UNDEF;
         index = chains[index])
        if (isNamed(index, name)) return true;
    return false;
}

// The classic table states the count; the GNU one ends with the chain of its last non-empty
// bucket.
uint64 ModuleExports::symbolCount() const {
    if (m_hash) return m_hash[1];
    const uint32_t bucketCount = m_gnuHash[0], firstHashed = m_gnuHash[1];
    const uint32_t* buckets = m_gnuHash + 4 + m_gnuHash[2] * (sizeof(ElfW(Addr)) / 4);
    const uint32_t* chains = buckets + bucketCount;
    uint32_t last = 0;
    for (uint32_t i = 0; i < bucketCount; ++i)
        if (buckets[i] > last) last = buckets[i];
    if (last < firstHashed) return firstHashed;
    while (!(chains[last - firstHashed] & 1)) ++last;
    return uint64(last) + 1;
}

StringVector ModuleExports::names() const {
    StringVector names;
    if (!m_symbols) return names;
    for (uint64 i = 1, count = symbolCount(); i < count; ++i)
        if (isDefined(i)) names.push_back(String(m_names + m_symbols[i].st_name));
    return names;
}

}  // namespace qm::os
