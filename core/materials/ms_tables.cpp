/*
 * Inflates packed blocks of floats into four process-wide arrays of pairs, and turns a coordinate
 * or a ratio of indices into the row, column or slice at which they are read. decodeMsTables
 * drives the decoding: it walks each buffer through readRawFloats and unpackRawZlibBlock, which
 * carry one offset forward, and hands the finished arrays to g_storage as its last step. msTables
 * exposes them as plain pointers. The grid of ratios is computed rather than decoded, on first
 * use, and does not depend on the blocks.
 */
#include "core/materials/ms_tables.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "corelib/compression.h"
#include "corelib/file.h"
#include "corelib/little_endian.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// A dot, a digit, a dot, the 8-byte inflated size, a dot, the 8-byte stored size and a dot; the
// payload follows.
constexpr uint64 kRawHeaderSize = 21;
constexpr uint64 kConductorRecordFloats = 3;  // E, M1, M2
constexpr int kDielectricRawBlocks = 2 * kIorSlices;

struct IorGrid {
    float values[kIorSlices];
    uint8_t index[kIorGridIndexSize];

    IorGrid() {
        for (int k = 0; k < kIorSlices; ++k) values[k] = std::pow(1.0001f, float(866.48 * (k + 1)));
        const float span = values[kIorSlices - 1] - 1;
        // Cell j keeps the first slice whose value lies above the cell's lower edge. Cell 3 starts
        // near 1.070, below values[0] = 1.0905, and keeps 0; cell 4 starts near 1.094 and keeps 1.
        for (int j = 0; j < kIorGridIndexSize; ++j) {
            const float v = float(j) / float(kIorGridIndexSize) * 0.99999994f * span + 1;
            int k = 0;
            while (k < kIorSlices - 1 && !(v < values[k])) ++k;
            index[j] = uint8_t(k);
        }
    }
};

const IorGrid& iorGrid() {
    static const IorGrid grid;
    return grid;
}

// The tables' storage, owned for the life of the process; `view` is what the lookups read.
struct TableStorage {
    // `view` points into these arrays, so owners and view have to be replaced together.
    std::unique_ptr<float2[]> conductorCos, conductor, dielectricEnter, dielectricExit;
    MsTables view;
};

TableStorage g_storage;

std::unique_ptr<float2[]> allocatePairs(uint64 n) {
    // Without memory this gives null instead of throwing, which lets decodeMsTables log the
    // failure and return false.
    return std::unique_ptr<float2[]>(new (std::nothrow) float2[n]);
}

// The raw block at `offset` inflated into `out` as little-endian floats.
bool readRawFloats(const ds::Vector<unsigned char>& blocks, uint64& offset, float* out,
                   uint64 floats) {
    const ds::Vector<unsigned char> bytes = unpackRawZlibBlock(blocks, offset, floats * 4);
    if (bytes.empty()) return false;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, bytes.data(), bytes.size());
    } else {
        for (uint64 i = 0; i < floats; ++i)
            out[i] =
                std::bit_cast<float>(uint32(qm::impl::loadLittleEndian(bytes.data() + i * 4, 4)));
    }
    return true;
}

}  // namespace

int msIndex(float x) {
    const float s = x * float(kMsSide);
    // The range test comes before the cast because converting NaN or an out-of-range value to int
    // is undefined. NaN fails both comparisons and so takes the last row.
    return s > -1.0f && s < float(kMsSide) ? int(s) : kMsSide - 1;
}

int msIndex(double x) {
    const double s = x * kMsSide;
    return s > -1.0 && s < double(kMsSide) ? int(s) : kMsSide - 1;
}

const float (&msIorGrid())[kIorSlices] {
    return iorGrid().values;
}

const uint8_t (&msIorGridIndex())[kIorGridIndexSize] {
    return iorGrid().index;
}

int iorSlice(float ratio) {
    const IorGrid& grid = iorGrid();
    if (!(ratio >= 1)) return 0;
    // Leaving here keeps the cell computed below at 113 or less, and keeps infinity away from the
    // cast.
    if (ratio >= grid.values[kIorSlices - 2]) return kIorSlices - 1;
    const int k =
        grid.index[int((ratio - 1) / (grid.values[kIorSlices - 1] - 1) * float(kIorGridIndexSize))];
    // A cell is about 0.023 wide while grid values are almost 0.1 or more apart, so a cell holds
    // at most one of them and a single comparison settles the slice. A ratio of 1.091 falls in
    // cell 3, which keeps 0; it is above 1.0905, so the result is 1.
    return ratio >= grid.values[k] ? k + 1 : k;
}

const MsTables& msTables() {
    return g_storage.view;
}

ds::Vector<unsigned char> packRawZlibBlock(const void* data, uint64 bytes) {
    const ds::Vector<unsigned char> stored =
        compress(static_cast<const unsigned char*>(data), bytes);
    if (stored.empty()) return stored;
    ds::Vector<unsigned char> out(kRawHeaderSize + stored.size(), false, 0);
    unsigned char* p = out.data();
    p[0] = p[2] = p[11] = p[20] = '.';
    p[1] = '1';
    qm::impl::storeLittleEndian(bytes, p + 3, 8);
    qm::impl::storeLittleEndian(stored.size(), p + 12, 8);
    std::memcpy(p + kRawHeaderSize, stored.data(), stored.size());
    return out;
}

ds::Vector<unsigned char> unpackRawZlibBlock(const ds::Vector<unsigned char>& blocks,
                                             uint64& offset, uint64 bytes) {
    // The first test keeps the unsigned subtraction in the second from wrapping when the offset
    // lies past the end.
    if (blocks.size() < offset || blocks.size() - offset < kRawHeaderSize) return {};
    Compression compression;
    uint64 storedSize = 0, size = 0;
    unsigned char* body = nullptr;
    if (!File::decodeRawFileBlock(blocks.data() + offset, compression, storedSize, size, body))
        return {};
    // The stored size comes from the data, so it is compared with what remains; adding it to the
    // offset first could overflow.
    if (compression != Compression::Zlib || size != bytes || bytes == 0 ||
        storedSize > blocks.size() - offset - kRawHeaderSize)
        return {};
    ds::Vector<unsigned char> inflated = decompress(body, storedSize, false, bytes);
    if (inflated.size() != bytes) return {};
    // Moved only after every check has passed, so a failed call leaves the caller's offset where
    // it was.
    offset += kRawHeaderSize + storedSize;
    return inflated;
}

bool decodeMsTables(const ds::Vector<unsigned char>& conductorBlock,
                    const ds::Vector<unsigned char>& dielectricBlock) {
    // All arrays are local until both blocks have decoded, so any early return frees them and
    // leaves g_storage untouched.
    const std::unique_ptr<float[]> records(
        new (std::nothrow) float[kMsEntries * kConductorRecordFloats]);
    const std::unique_ptr<float[]> slice(new (std::nothrow) float[kMsEntries]);
    std::unique_ptr<float2[]> conductorCos = allocatePairs(kMsEntries),
                              conductor = allocatePairs(kMsEntries),
                              entering = allocatePairs(uint64(kMsEntries) * kIorSlices),
                              leaving = allocatePairs(uint64(kMsEntries) * kIorSlices);
    if (!records || !slice || !conductorCos || !conductor || !entering || !leaving) {
        logError("BSDF tables: no memory for the multiple-scattering tables.");
        return false;
    }
    uint64 offset = 0;
    if (!readRawFloats(conductorBlock, offset, records.get(),
                       kMsEntries * kConductorRecordFloats)) {
        logError("BSDF tables: the conductor block does not decode.");
        return false;
    }
    for (int i = 0; i < kMsEntries; ++i) {
        const float* record = records.get() + i * kConductorRecordFloats;
        conductorCos[i] = float2(record[0], record[1]);
        conductor[i] = float2(record[0], record[2]);
    }
    offset = 0;
    for (int block = 0; block < kDielectricRawBlocks; ++block) {
        if (!readRawFloats(dielectricBlock, offset, slice.get(), kMsEntries)) {
            logError("BSDF tables: raw block %d of the dielectric block does not decode.", block);
            return false;
        }
        // Even blocks fill the entering table, odd ones the leaving table. Block 5 is odd and 5 /
        // 2 = 2, so it goes to the leaving table from entry 131,072.
        float2* out = (block % 2 == 0 ? entering.get() : leaving.get()) + (block / 2) * kMsEntries;
        // The dielectric blocks carry no E of their own; it is taken from the conductor pairs,
        // which is why that block is decoded first.
        for (int i = 0; i < kMsEntries; ++i) out[i] = float2(conductorCos[i].x, slice[i]);
    }
    // These moves free the arrays of an earlier build, so pointers copied from the view before a
    // successful decode must not be used after it.
    g_storage.conductorCos = std::move(conductorCos);
    g_storage.conductor = std::move(conductor);
    g_storage.dielectricEnter = std::move(entering);
    g_storage.dielectricExit = std::move(leaving);
    g_storage.view = {g_storage.conductorCos.get(), g_storage.conductor.get(),
                      g_storage.dielectricEnter.get(), g_storage.dielectricExit.get()};
    return true;
}

}  // namespace qm::vessa
