// Feeds arbitrary file content to the file object's readers of outside data: raw file blocks in
// both forms, typed buffers (runs, blocks, binary numbers and text tokens, with and without a
// stride), length-prefixed texts, math values and the in-memory block decoder. Any crash or
// sanitizer report is a bug; so is a block read that reports success with the wrong length.
#include <cstddef>
#include <cstdint>

#include "corelib/file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace file_fuzz {

namespace {

using vessa_fuzz::check;

qm::BufRef refTo(void* p, qm::DataType type, qm::uint64 count, qm::uint64 stride = 0) {
    qm::BufRef ref;
    ref.ptr = p;
    ref.type = type;
    ref.count = count;
    ref.stride = stride;
    return ref;
}

void readAll(qm::File& file, const qm::String& path, qm::File::Format format) {
    if (!file.open(path, qm::File::Read, format)) return;

    qm::ds::Vector<unsigned char> block;
    for (int i = 0; i < 8 && !file.eof(); ++i) {
        if (!file.read(block, qm::Compression::Zlib)) {
            check(block.empty());
            break;
        }
    }

    alignas(8) unsigned char memory[512];
    const qm::BufRef refs[] = {
        refTo(memory, qm::DataType::Rgba8, 4),     refTo(memory, qm::DataType::Rgba8, 4, 8),
        refTo(memory, qm::DataType::Byte, 300),    refTo(memory, qm::DataType::Vec3f, 4),
        refTo(memory, qm::DataType::Int32, 5, 12), refTo(memory, qm::DataType::Double, 2),
        refTo(memory, qm::DataType::UInt16, 9),    refTo(memory, qm::DataType::Int64, 3),
        refTo(memory, qm::DataType::Mat4d, 2),
    };
    for (const qm::BufRef& ref : refs) {
        qm::BufRef target = ref;
        file.seek(0);
        file.read(target);
    }

    file.seek(0);
    qm::String text;
    file.read(text);
    file.read(text);
    qm::math::MatT<4, double> matrix;
    file.read(matrix);
    file.readLines();
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string path = vessa_fuzz::workFolder() + "/input";
    vessa_fuzz::writeInput(path, data, size);
    // One object for both openings: the sanitizer's allocator makes each new 1 MiB buffer costly.
    qm::File file;
    readAll(file, qm::String(path.c_str()), qm::File::Binary);
    readAll(file, qm::String(path.c_str()), qm::File::Text);

    const qm::ds::Vector<unsigned char> bytes(data, data + size);
    qm::Compression c;
    qm::uint64 storedSize = 0, inflatedSize = 0;
    unsigned char* body = nullptr;
    if (qm::File::decodeRawFileData(bytes, c, storedSize, inflatedSize, body))
        check(body == bytes.data() + 21 && storedSize == size - 21);
    return 0;
}

}  // namespace file_fuzz

VESSA_FUZZ_TARGET(file_fuzz, file_fuzz::initialize, file_fuzz::run);
