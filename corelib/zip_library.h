#pragma once

#include <zip.h>

// The libzip calls of the archive code, bound when the first archive operation runs rather than
// linked: linking libzip makes every process that links the SDK load it, and the cryptography
// library behind it, with thousands of symbol bindings before main.
namespace qm::fs::impl {

#define QM_ZIP_CALLS(CALL)                 \
    CALL(zip_close)                        \
    CALL(zip_compression_method_supported) \
    CALL(zip_discard)                      \
    CALL(zip_error_fini)                   \
    CALL(zip_error_init)                   \
    CALL(zip_fclose)                       \
    CALL(zip_file_add)                     \
    CALL(zip_fopen_index)                  \
    CALL(zip_fread)                        \
    CALL(zip_get_name)                     \
    CALL(zip_get_num_entries)              \
    CALL(zip_open)                         \
    CALL(zip_open_from_source)             \
    CALL(zip_set_file_compression)         \
    CALL(zip_source_file)                  \
    CALL(zip_source_filep_create)          \
    CALL(zip_source_free)                  \
    CALL(zip_stat_index)                   \
    CALL(zip_stat_init)

struct ZipLibrary {
#define QM_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
    QM_ZIP_CALLS(QM_ZIP_MEMBER)
#undef QM_ZIP_MEMBER
};

// The calls, bound once per process from any thread and kept for its life. Null when libzip
// cannot be opened or lacks one of them; that is logged once, naming the library and the
// loader's reason, and every archive operation then fails.
const ZipLibrary* zipLibrary();

}  // namespace qm::fs::impl
