#pragma once

// Asking memory for a line ahead of its use, so that the misses of loops that reach objects all
// over the heap overlap instead of following one another.
namespace qm {

// Only a hint: any address may be given, also one that is no longer mapped. GCC's dead-code pass
// drops a __builtin_prefetch whose address it loaded from memory, so on x86 the instruction is
// written out.
inline void prefetch(const void* address) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
    __builtin_prefetch(address);
#endif
}

// Every line of an object (null asks for nothing).
template <class Object>
void prefetchObject(const Object* object) {
    if (!object) return;
    const auto* bytes = reinterpret_cast<const char*>(object);
    for (decltype(sizeof(Object)) offset = 0; offset < sizeof(Object); offset += 64)
        prefetch(bytes + offset);
    prefetch(bytes + sizeof(Object) - 1);
}

}  // namespace qm
