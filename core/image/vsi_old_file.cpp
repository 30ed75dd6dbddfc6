// The sample image's resume files: a header and then one zlib block per buffer, little-endian.
// Resume files come from other machines and other versions, so the reader checks every size the
// file gives against the image before anything is sized from it, reads into scratch buffers and
// takes them over only when the whole body read.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/image/vsi_old_image.h"
#include "corelib/log.h"
#include "corelib/os/replaced_file.h"

namespace qm::vessa {

namespace {

using vessa_sdk::impl::VsiHeader;

constexpr const char* kReadFailed = "Failed to read VSI data.";
// More machines than this never render into one image; a larger count is damage.
constexpr uint32 kMaxHosts = 1u << 16;
constexpr uint32 kLargestStoredCount = 65535;

// One compressed block of exactly `count` elements, inflated into `data`; no elements, no block.
template <class T>
bool readBlock(File& file, T* data, uint64 count) {
    return count == 0 || file.read(static_cast<void*>(data), count * sizeof(T), Compression::Zlib);
}

template <class T>
bool readBlock(File& file, Vector2d<T>& buffer) {
    return readBlock(file, buffer.data, buffer.elementCount());
}

template <class T>
bool writeBlock(File& file, const T* data, uint64 count) {
    return file.write(data, count * sizeof(T), Compression::Zlib);
}

template <class T>
bool writeBlock(File& file, const Vector2d<T>& buffer) {
    return writeBlock(file, buffer.data, buffer.elementCount());
}

template <class T>
bool sameSize(const Vector2d<T>& buffer, uint64 width, uint64 height) {
    return buffer.width == width && buffer.height == height;
}

// The factor by which the counts are stored in 16 bits, from the counts as they are now: 0 when
// there are none or each equals the iterations written (a load then restores them from those),
// 1 while the largest fits, else the largest over 65535.
float countFactor(const Vector2d<uint32>& counts, uint64 iterations) {
    uint32 largest = 0;
    bool allIterations = true;
    for (uint64 i = 0; i < counts.elementCount(); ++i) {
        largest = std::max(largest, counts.data[i]);
        allIterations = allIterations && counts.data[i] == iterations;
    }
    if (counts.isEmpty() || allIterations) return 0.0f;
    if (largest <= kLargestStoredCount) return 1.0f;
    return float(double(largest) / double(kLargestStoredCount));
}

uint16 encodeCount(uint32 count, float factor) {
    if (factor == 1.0f) return uint16(count);
    // The float factor may round below the exact ratio: the largest count then stays 65535.
    const uint64 stored =
        std::min<uint64>(uint64(double(count) / double(factor) + 0.5), kLargestStoredCount);
    return stored == 0 ? uint16(1) : uint16(stored);
}

uint32 decodeCount(uint16 stored, float factor) {
    if (factor == 1.0f) return stored;
    const float count = float(stored) * factor + 0.5f;
    // A factor no save writes may carry the count past 32 bits: it saturates.
    return count < 4294967296.0f ? uint32(count) : UINT32_MAX;
}

}  // namespace

bool setErrorAndFail(String* error, const String& message) {
    if (error) *error = message;
    return false;
}

// ---- Saving ----

void VsiOldImage::recordThisHost() {
    if (sums.hostIds.empty() || !solver) return;
    const uint64 id = solver->vsiHostId();
    const uint64 seconds = uint64(double(solver->vsiEarlierSeconds()) + solver->vsiRenderSeconds());
    uint64 k = 0;
    while (k < sums.hostIds.size() && sums.hostIds[k] > id) ++k;
    if (k < sums.hostIds.size() && sums.hostIds[k] == id) {
        sums.hostSeconds[k] = seconds;
        return;
    }
    sums.hostIds.insert(k, id);
    sums.hostSeconds.insert(k, seconds);
}

bool VsiOldImage::save(vessa_sdk::Node pass, const String& path, uint64 sceneHash,
                       uint64 iterations, String& error) {
    error = String();
    header.sceneHash = sceneHash;
    header.iterations = iterations;
    sums.hostSeconds.resize(sums.hostIds.size(), true, 0);
    recordThisHost();

    VsiHeader written = header;
    written.previewXres = written.previewYres = 0;
    written.preview = ds::Vector<unsigned char>();
    written.flags = hasAuxPair() ? 1 : 0;
    written.xRes = floatOutput.width;
    written.yRes = floatOutput.height;
    written.sharpness = state.sharpness;
    written.numHosts = uint32(sums.hostIds.size());
    written.samplingFactor = countFactor(sums.counts, iterations);
    const uint32 w = written.xRes, h = written.yRes;
    if (!sameSize(sums.colour, w + 1ull, h + 1ull) ||
        !sameSize(sums.luminance, 2ull * w + 1, 2ull * h + 1) ||
        (written.samplingFactor != 0 && !sameSize(sums.counts, w, h)))
        return setErrorAndFail(&error, "failed to write VSI data.");

    // The previous file stays until this one is complete and on disk.
    os::ReplacedFile replaced(path);
    File file;
    if (!replaced.ok() || !file.open(replaced.path(), File::Write, File::Binary))
        return setErrorAndFail(&error,
                               String::format("failed to open VSI for writing: %s", path.buf()));
    auto* passNode = const_cast<vessa_sdk::interfaces::INode*>(pass.impl());
    if (!written.writeTo(passNode, file, &error)) return false;

    bool ok = true;
    if (written.numHosts != 0) {
        ok = writeBlock(file, sums.hostIds.data(), sums.hostIds.size()) && ok;
        ok = writeBlock(file, sums.hostSeconds.data(), sums.hostSeconds.size()) && ok;
    }
    ok = writeBlock(file, sums.colour) && ok;
    ok = writeBlock(file, sums.luminance) && ok;
    ok = writeBlock(file, sums.albedo) && ok;
    ok = writeBlock(file, sums.normal) && ok;
    if (written.samplingFactor != 0) {
        ds::Vector<uint16> row(w, true, 0);
        for (uint32 y = 0; y < h; ++y) {
            for (uint32 x = 0; x < w; ++x)
                row[x] = encodeCount(sums.counts.at(x, y), written.samplingFactor);
            ok = writeBlock(file, row.data(), w) && ok;
        }
    }
    ok = file.close() && ok;
    if (!ok || !replaced.commit()) return setErrorAndFail(&error, "failed to write VSI data.");
    return true;
}

// ---- Loading ----

bool VsiOldImage::load(const VsiHeader&, const String& path, uint64 sceneHash, bool force,
                       String& error) {
    // The header is read again here: the file may have changed since the caller looked at it.
    error = String();
    loaded = false;
    header.iterations = 0;
    VsiHeader read;
    File file;
    if (!read.readFrom(path, file, &error)) return false;
    if (read.sceneHash != sceneHash) {
        if (!force)
            return setErrorAndFail(&error, String::format("VSI/scene hash mismatch: %llu/%llu.",
                                                          (unsigned long long)read.sceneHash,
                                                          (unsigned long long)sceneHash));
        logWarning("Forcing-loading VSI hash %llu with scene hash %llu.",
                   (unsigned long long)read.sceneHash, (unsigned long long)sceneHash);
    }
    return readData(file, read, error);
}

bool VsiOldImage::readData(File& file, const VsiHeader& read, String& error) {
    const uint64 w = read.xRes, h = read.yRes;
    // Every size below comes from these two, checked against the image before use.
    if (w > kMaxResolution || h > kMaxResolution || !sameSize(sums.colour, w + 1, h + 1) ||
        !sameSize(sums.luminance, 2 * w + 1, 2 * h + 1) || read.numHosts > kMaxHosts ||
        !std::isfinite(read.samplingFactor))
        return setErrorAndFail(&error, kReadFailed);
    const bool withHosts = read.version >= 5;
    const bool withAux = read.version >= 7;
    const bool withPair = read.version < 7 && (read.flags & 1) != 0;
    const math::Vec2u size{uint32(w), uint32(h)};
    const math::Vec2u subPixels{uint32(2 * w), uint32(2 * h)};

    VsiOldSums in;
    bool ok = in.colour.resize(sums.colour.size()) && in.luminance.resize(sums.luminance.size());
    if (withHosts) {
        in.hostIds.resize(read.numHosts, true, 0);
        in.hostSeconds.resize(read.numHosts, true, 0);
        ok = ok && readBlock(file, in.hostIds.data(), read.numHosts) &&
             (read.version < 6 || readBlock(file, in.hostSeconds.data(), read.numHosts));
    }
    ok = ok && readBlock(file, in.colour) && readBlock(file, in.luminance);
    if (withAux)
        ok = ok && in.albedo.resize(subPixels) && in.normal.resize(subPixels) &&
             readBlock(file, in.albedo) && readBlock(file, in.normal);
    if (read.samplingFactor != 0) {
        ds::Vector<uint16> row(w, true, 0);
        ok = ok && in.counts.resize(size);
        for (uint32 y = 0; ok && y < h; ++y) {
            ok = readBlock(file, row.data(), w);
            for (uint32 x = 0; ok && x < w; ++x)
                in.counts.at(x, y) = decodeCount(row[x], read.samplingFactor);
        }
    } else if (!sums.counts.isEmpty()) {
        ok = ok && in.counts.resize(sums.counts.size());
        for (uint64 i = 0; ok && i < in.counts.elementCount(); ++i)
            in.counts.data[i] = uint32(read.iterations);
    }
    if (withPair)
        ok = ok && in.auxA.resize(subPixels) && in.auxB.resize(subPixels) &&
             readBlock(file, in.auxA) && readBlock(file, in.auxB);
    if (!ok) return setErrorAndFail(&error, kReadFailed);

    // The whole body read: take it over.
    sums.colour = std::move(in.colour);
    sums.luminance = std::move(in.luminance);
    if (withHosts) {
        sums.hostIds = std::move(in.hostIds);
        sums.hostSeconds = std::move(in.hostSeconds);
    }
    if (withAux) {
        sums.albedo = std::move(in.albedo);
        sums.normal = std::move(in.normal);
    }
    if (!in.counts.isEmpty()) sums.counts = std::move(in.counts);
    if (withPair) {
        sums.auxA = std::move(in.auxA);
        sums.auxB = std::move(in.auxB);
    } else if ((read.flags & 1) != 0 && !hasAuxPair()) {
        allocateAuxPair(subPixels);
    }
    loaded = true;
    header = read;
    return true;
}

}  // namespace qm::vessa
