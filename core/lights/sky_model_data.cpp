/*
 * Turns the embedded bytes of the sky table into doubles, and only if size, magic, header words
 * and values all pass. The accessors in the header compute offsets without checks, so they rely on
 * this having succeeded.
 */
#include "core/lights/sky_model_data.h"

#include <cmath>
#include <cstring>

#include "corelib/little_endian.h"

namespace qm::vessa {

namespace {

// The header's words after the four bytes "VSKY".
constexpr uint32 kHeaderWords[] = {1,
                                   SkyModelData::kChannels,
                                   SkyModelData::kFirstChannel,
                                   SkyModelData::kChannelStep,
                                   SkyModelData::kConfigCount,
                                   SkyModelData::kRadianceCount,
                                   SkyModelData::kSolarCount,
                                   SkyModelData::kLimbCount,
                                   SkyModelData::kLineCount,
                                   uint32(SkyModelData::kValueCount),
                                   0};
// 4 bytes of magic and 11 words of 4 bytes make 48.
static_assert(4 + sizeof(kHeaderWords) == SkyModelData::kHeaderBytes);

}  // namespace

bool SkyModelData::read(SkyModelData& out, std::span<const unsigned char> table) {
    out.values.clear();
    // The size test comes first and keeps the memcmp and the loads below within the table.
    if (table.size() != kTableBytes || std::memcmp(table.data(), "VSKY", 4) != 0) return false;
    for (uint64 i = 0; i < std::size(kHeaderWords); ++i)
        if (qm::impl::loadLittleEndian(table.data() + 4 + 4 * i, 4) != kHeaderWords[i])
            return false;
    // Values are decoded into a local vector, so a NaN or infinity found late still leaves `out`
    // empty.
    std::vector<double> values(kValueCount);
    qm::impl::loadLittleEndianDoubles(table.data() + kHeaderBytes, values.data(), kValueCount);
    for (double value : values)
        if (!std::isfinite(value)) return false;
    out.values = std::move(values);
    return true;
}

const SkyModelData* embeddedSkyModel() {
    // A function-local static is initialized once even when threads race; a null result is kept
    // too, and the read is not tried again.
    static const SkyModelData* const model = []() -> const SkyModelData* {
        static SkyModelData read;
        const ds::Vector<unsigned char>& bytes = skyModelBlob();
        const bool whole = bytes.size() == skyModelBlobSize() &&
                           SkyModelData::read(read, {bytes.data(), bytes.size()});
        return whole ? &read : nullptr;
    }();
    return model;
}

}  // namespace qm::vessa
