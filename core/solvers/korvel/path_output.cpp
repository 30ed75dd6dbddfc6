/*
 * Turns finished paths into image values by one of two routes, chosen by whether the inputs carry
 * a ring of shared buffers. The direct route overwrites a pixel and its copies in phase 0 and adds
 * colour, weight and denoiser sums in other phases. The shared route writes through a cursor into
 * a chunk that one thread claimed, and moves to the next buffer when the current one is full.
 * Image additions are plain reads and writes, so two threads must not add to the same pixel at
 * once.
 */
#include "core/solvers/korvel/path_output.h"

#include <chrono>
#include <new>
#include <thread>

#include "core/solvers/korvel/path_slot.h"
#include "corelib/log_dev.h"

namespace qm::vessa::korvel::cpu {

namespace {

void addHalves(Vector2d<half3>& sums, const half (&value)[3], uint32 subPixel) {
    // x sits in the low 16 bits and y in the high ones: 0x00020003 in an image 10 wide is entry 2
    // * 10 + 3 = 23.
    half3& sum = sums.data[(subPixel >> 16) * sums.width + (subPixel & 0xFFFF)];
    sum.x = half(float(sum.x) + float(value[0]));
    sum.y = half(float(sum.y) + float(value[1]));
    sum.z = half(float(sum.z) + float(value[2]));
}

void addAuxSums(const StageInputs& inputs, const PathRecord& record) {
    const uint32 subPixel = record.packedSubPixel();
    const half albedo[3] = {half(record.albedoSum.x), half(record.albedoSum.y),
                            half(record.albedoSum.z)};
    const half normal[3] = {half(record.normalSum.x), half(record.normalSum.y),
                            half(record.normalSum.z)};
    korvelAddAuxAlbedo(*inputs.albedoSums, albedo, subPixel);
    korvelAddAuxNormal(*inputs.normalSums, normal, subPixel);
}

// Sets the pixel at `index` and every pixel its copy chain reaches to `value`.
void setChained(const StageInputs& inputs, uint32 index, const math::Vec3f& value) {
    inputs.xyz->data[index] = value;
    if (!inputs.copyChains.firsts) return;
    uint32 link = uint32(inputs.copyChains.firsts[index]);
    while (link != CopyChains::kEnd) {
        // The low 32 bits of an entry name a pixel and the high 32 the next entry, so a chain must
        // end in kEnd for this loop to stop.
        const uint64 entry = inputs.copyChains.entries[link];
        inputs.xyz->data[uint32(entry)] = value;
        link = uint32(entry >> 32);
    }
}

}  // namespace

bool SharedSampleRing::create(const std::atomic<bool>* abort) {
    release();
    m_abort = abort;
    for (Buffer& buffer : m_buffers) {
        buffer.entries = new (std::nothrow) SharedSample[kEntries];
        buffer.tags = new (std::nothrow) uint8[kEntries];
        if (!buffer.entries || !buffer.tags) {
            release();
            return false;
        }
    }
    // Writers start in buffer 0.
    m_current.store(0, std::memory_order_relaxed);
    return true;
}

void SharedSampleRing::release() {
    for (Buffer& buffer : m_buffers) {
        delete[] buffer.entries;
        delete[] buffer.tags;
        buffer.entries = nullptr;
        buffer.tags = nullptr;
        buffer.users.store(0, std::memory_order_relaxed);
        buffer.fill.store(0, std::memory_order_relaxed);
    }
}

void SharedSampleRing::lock() {
    while (m_lock.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

void SharedSampleRing::attach(SampleCursor& cursor) {
    cursor = SampleCursor{};
    lock();
    // The buffer is read and its use counted under one lock; otherwise the ring could move on and
    // reuse that buffer in between.
    cursor.buffer = m_current.load(std::memory_order_relaxed);
    m_buffers[cursor.buffer].users.fetch_add(1, std::memory_order_acq_rel);
    unlock();
}

bool SharedSampleRing::claimChunk(SampleCursor& cursor) {
    if (cursor.buffer == SampleCursor::kNoBuffer) attach(cursor);
    bool logged = false;
    for (;;) {
        Buffer& mine = m_buffers[cursor.buffer];
        // Each addition hands out a separate run of 64. As 262144 is a multiple of 64, a start
        // below it leaves room for a full chunk. Late callers push fill past kEntries, so a reader
        // must cap it.
        const uint32 first = mine.fill.fetch_add(kChunk, std::memory_order_acq_rel);
        if (first < kEntries) {
            cursor.next = mine.entries + first;
            cursor.tag = mine.tags + first;
            cursor.left = kChunk;
            return true;
        }
        lock();
        // Read again under the lock: another thread may have moved the ring on already, and then
        // this one just follows.
        uint32 next = m_current.load(std::memory_order_relaxed);
        if (next == cursor.buffer) {
            // This thread finds the buffer full first: it opens the next one for everybody,
            // once nobody uses it. The wait is outside the lock, for a writer still in an older
            // buffer needs the lock to leave it, and the merge waits for that.
            next = (next + 1) % kBuffers;
            Buffer& fresh = m_buffers[next];
            if (fresh.users.load(std::memory_order_acquire) != 0) {
                unlock();
                // The cursor still counts as a user of its old buffer here, so it must still be
                // detached after a failed claim.
                if (m_abort && m_abort->load(std::memory_order_relaxed)) return false;
                if (!logged) {
                    logged = true;
                    logDevInfo("Thread refillEmptySamples Inactive...");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            fresh.fill.store(0, std::memory_order_relaxed);
            // The full buffer keeps a use for the merge.
            mine.users.fetch_add(1, std::memory_order_acq_rel);
            m_current.store(next, std::memory_order_release);
        }
        m_buffers[next].users.fetch_add(1, std::memory_order_acq_rel);
        // The merge's use was added before this one goes, so the count of the full buffer does not
        // touch 0 in between: with one writer it runs 1, 2, 1.
        mine.users.fetch_sub(1, std::memory_order_acq_rel);
        cursor.buffer = next;
        unlock();
    }
}

void SharedSampleRing::detach(SampleCursor& cursor) {
    if (cursor.buffer == SampleCursor::kNoBuffer) return;
    // Unused entries may still hold samples from the buffer's last round. After 10 of 64 are
    // written, the other 54 are marked so the merge can skip them.
    for (; cursor.left > 0; --cursor.left) {
        cursor.next->pixel = SharedSample::kEmptyPixel;
        ++cursor.next;
        if (cursor.tag) *cursor.tag++ = kEmptyTag;
    }
    m_buffers[cursor.buffer].users.fetch_sub(1, std::memory_order_acq_rel);
    cursor = SampleCursor{};
}

void SharedSampleRing::merged(uint32 buffer) {
    // To be called once per buffer the ring moved off; a second call could take the count below 0,
    // where it wraps and keeps the buffer in use.
    m_buffers[buffer].users.fetch_sub(1, std::memory_order_acq_rel);
}

void korvelAddAuxAlbedo(Vector2d<half3>& sums, const half (&value)[3], uint32 subPixel) {
    addHalves(sums, value, subPixel);
}

void korvelAddAuxNormal(Vector2d<half3>& sums, const half (&value)[3], uint32 subPixel) {
    addHalves(sums, value, subPixel);
}

void splatSample(const StageInputs& inputs, const PathRecord& record) {
    if (inputs.phase.phase == 0) {
        const uint32 x = record.subPixelX / 2, y = record.subPixelY / 2;
        setChained(inputs, y * inputs.xyz->width + x, record.xyz);
        return;
    }
    math::Vec3f& pixel = *record.outputPixel;
    pixel.x += record.xyz.x;
    pixel.y += record.xyz.y;
    pixel.z += record.xyz.z;
    *record.outputWeight += record.xyz.y;
    addAuxSums(inputs, record);
}

namespace {

bool append(const StageInputs& inputs, SampleCursor& cursor, const SharedSample& sample,
            uint8 tag) {
    // A new cursor has left at 0 too, so the first append also claims.
    if (cursor.left == 0 && !inputs.sharedSamples->claimChunk(cursor)) return false;
    *cursor.next++ = sample;
    // Phase 0 keeps no tags; the tag byte stays in step with the entry all the same.
    if (inputs.phase.phase != 0) *cursor.tag = tag;
    ++cursor.tag;
    --cursor.left;
    return true;
}

}  // namespace

bool splatSampleDeferred(const StageInputs& inputs, const PathRecord& record,
                         SampleCursor& cursor) {
    const bool progressive = inputs.phase.phase == 0;
    const uint32 pixel = progressive
                             ? uint32(record.subPixelY / 2) << 16 | uint32(record.subPixelX / 2)
                             : record.packedSubPixel();
    // Appended before the sums are touched, so a sample lost to an abort leaves no albedo or
    // normal behind.
    if (!append(inputs, cursor, {record.xyz.x, record.xyz.y, record.xyz.z, pixel}, record.tag))
        return false;
    if (!progressive) addAuxSums(inputs, record);
    return true;
}

bool appendEmptySample(const StageInputs& inputs, SampleCursor& cursor, uint32 pixel, uint8 tag) {
    return append(inputs, cursor, {0, 0, 0, pixel}, tag);
}

void korvelOutputSample(const StageInputs& inputs, const PathRecord& record, SampleCursor& cursor) {
    if (inputs.sharedSamples)
        splatSampleDeferred(inputs, record, cursor);
    else
        splatSample(inputs, record);
}

void clearPixel(const StageInputs& inputs, WarpPixel pixel) {
    setChained(inputs, pixel.y * inputs.xyz->width + pixel.x, math::Vec3f{});
}

}  // namespace qm::vessa::korvel::cpu
