// Writes the data of the multiple-scattering tables into a folder: `ms_conductor.zlib`, the
// (E, M1, M2) records of every roughness row and view-cosine column as one raw block,
// `ms_dielectric.zlib`, the dielectric weights of every grid ratio and side as 32 raw blocks, and
// `sampler_tables.zlib`, the developer solver's 64 lattice orders as 64 raw blocks; each file is
// the zlib stream of its raw blocks, as the library embeds it. Every cell runs on its own fixed
// stream, so two runs write the same bytes on any number of cores. Named parts after the folder
// write only those files.
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/materials/ms_table_generator.h"
#include "core/materials/ms_tables.h"
#include "core/materials/sampler_table_generator.h"
#include "corelib/compression.h"
#include "corelib/little_endian.h"

namespace {

using namespace qm;
using namespace qm::vessa;

bool writeFile(const std::string& path, const ds::Vector<unsigned char>& rawBlocks) {
    const ds::Vector<unsigned char> stream = compress(rawBlocks);
    FILE* file = rawBlocks.empty() || stream.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "bsdf_tables: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
    return std::fclose(file) == 0 && written;
}

void append(ds::Vector<unsigned char>& out, const ds::Vector<unsigned char>& block) {
    for (const unsigned char byte : block) out.push_back(byte);
}

bool writeConductor(const std::string& folder) {
    std::vector<float> records(kMsEntries * 3);
    double worstError = 0;
    std::vector<double> errors(kMsEntries);
    tbb::parallel_for(0, kMsEntries, [&](int i) {
        const ConductorCell cell = measureConductorCell(i / kMsSide, i % kMsSide, kMsTableStrata);
        const ConductorRecord record = conductorRecord(cell);
        records[3 * i] = record.e;
        records[3 * i + 1] = record.m1;
        records[3 * i + 2] = record.m2;
        errors[i] = std::max(cell.visibleReflection.standardError, cell.whiteAlbedo.standardError);
    });
    for (const double e : errors) worstError = std::max(worstError, e);
    std::printf("conductor: worst standard error %.3g\n", worstError);
    return writeFile(folder + "/ms_conductor.zlib",
                     packRawZlibBlock(records.data(), records.size() * sizeof(float)));
}

// 32 raw blocks, block 2j entering grid ratio j and 2j + 1 leaving it, each row-major 256 x 256.
bool writeDielectric(const std::string& folder) {
    std::vector<float> weights(size_t(kMsEntries) * kDielectricSides);
    std::vector<double> errors(kMsEntries);
    tbb::parallel_for(0, kMsEntries, [&](int i) {
        const DielectricCell cell =
            measureDielectricCell(i / kMsSide, i % kMsSide, kMsDielectricStrata);
        double worst = 0;
        for (int k = 0; k < kDielectricSides; ++k) {
            weights[size_t(k) * kMsEntries + i] = dielectricWeight(cell.whiteAlbedo[k]);
            worst = std::max(worst, cell.whiteAlbedo[k].standardError);
        }
        errors[i] = worst;
    });
    std::printf("dielectric: worst standard error %.3g\n",
                *std::max_element(errors.begin(), errors.end()));
    ds::Vector<unsigned char> blocks;
    for (int k = 0; k < kDielectricSides; ++k)
        append(blocks, packRawZlibBlock(weights.data() + size_t(k) * kMsEntries,
                                        kMsEntries * sizeof(float)));
    return writeFile(folder + "/ms_dielectric.zlib", blocks);
}

bool writeSamplerTables(const std::string& folder) {
    ds::Vector<unsigned char> blocks;
    for (int table = 0; table < kSamplerTables; ++table) {
        const auto points = samplerTable(table);
        std::vector<unsigned char> bytes(kSamplerTablePoints * 4);
        for (int i = 0; i < kSamplerTablePoints; ++i) {
            qm::impl::storeLittleEndian(points[i].x, bytes.data() + 4 * i, 2);
            qm::impl::storeLittleEndian(points[i].y, bytes.data() + 4 * i + 2, 2);
        }
        append(blocks, packRawZlibBlock(bytes.data(), bytes.size()));
    }
    return writeFile(folder + "/sampler_tables.zlib", blocks);
}

struct Part {
    const char* name;
    bool (*write)(const std::string& folder);
};
const Part kParts[] = {
    {"sampler", &writeSamplerTables},
    {"conductor", &writeConductor},
    {"dielectric", &writeDielectric},
};

bool named(const char* part, int argc, char** argv) {
    if (argc == 2) return true;
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], part) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    bool known = argc >= 2;
    for (int i = 2; i < argc && known; ++i)
        known = std::any_of(std::begin(kParts), std::end(kParts),
                            [&](const Part& p) { return std::strcmp(p.name, argv[i]) == 0; });
    if (!known) {
        std::fprintf(stderr,
                     "usage: bsdf_tables <output folder> [sampler] [conductor] [dielectric]\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (const Part& part : kParts) {
        if (!named(part.name, argc, argv)) continue;
        const auto start = std::chrono::steady_clock::now();
        if (!part.write(folder)) return 1;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%s: %.0f s\n", part.name, took.count());
    }
    return 0;
}
