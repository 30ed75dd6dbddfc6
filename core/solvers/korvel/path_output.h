#pragma once

#include <atomic>

#include "core/image/half_float.h"
#include "core/solvers/korvel/stage_inputs.h"
#include "core/vector2d.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

struct PathRecord;

// One sample for the GPU merge: CIE XYZ and the (sub-)pixel it lands in.
struct SharedSample {
    static constexpr uint32 kEmptyPixel = 0xFFFFFFFFu;
    float x, y, z;
    uint32 pixel;
};

// Where a render thread writes its next shared samples: inside a chunk it claimed alone.
struct SampleCursor {
    static constexpr uint32 kNoBuffer = 0xFFFFFFFFu;
    uint32 buffer = kNoBuffer;
    SharedSample* next = nullptr;
    uint8* tag = nullptr;  // null in phase 0
    uint8 left = 0;        // entries left in the chunk
};

// The ring of eight buffers the render threads fill for the GPU merge. Threads claim chunks of
// 64 entries with one atomic addition each; a full buffer sends them on to the next, which a
// thread may take only when nobody (no writer of its last round, no merge) still uses it.
class SharedSampleRing {
public:
    static constexpr uint32 kBuffers = 8;
    static constexpr uint32 kEntries = 262144;
    static constexpr uint32 kChunk = 64;
    static constexpr uint8 kEmptyTag = 255;

    struct Buffer {
        std::atomic<uint32> users{0};
        std::atomic<uint32> fill{0};  // entries claimed
        SharedSample* entries = nullptr;
        uint8* tags = nullptr;
    };

    SharedSampleRing() = default;
    SharedSampleRing(const SharedSampleRing&) = delete;
    SharedSampleRing& operator=(const SharedSampleRing&) = delete;
    ~SharedSampleRing() { release(); }

    // Allocates the buffers empty, with the tag bytes of production phases; false, with none,
    // when they cannot be had. `abort` (may be null) ends waits for a buffer in use.
    bool create(const std::atomic<bool>* abort);
    void release();

    // Joins the current buffer with a cursor that has no chunk yet.
    void attach(SampleCursor& cursor);
    // Points `cursor` at a fresh chunk, joining the current buffer first when it is in none; false
    // when an abort ended the wait for the next buffer.
    bool claimChunk(SampleCursor& cursor);
    // Leaves the cursor's buffer, the chunk's unfilled entries marked empty.
    void detach(SampleCursor& cursor);

    // The merge's side: a buffer the ring moved off keeps one use for the merge until it is
    // handed back here; only then may the ring fill it again.
    void merged(uint32 buffer);

    Buffer& buffer(uint32 i) { return m_buffers[i]; }
    uint32 current() const { return m_current.load(std::memory_order_acquire); }

private:
    void lock();
    void unlock() { m_lock.clear(std::memory_order_release); }

    Buffer m_buffers[kBuffers];
    std::atomic<uint32> m_current{0};
    std::atomic_flag m_lock = ATOMIC_FLAG_INIT;
    const std::atomic<bool>* m_abort = nullptr;
};

// Adds a finished path's sample into the images, or appends it for the GPU merge when the
// solver hands samples to the merge.
void korvelOutputSample(const StageInputs& inputs, const PathRecord& record, SampleCursor& cursor);
// The direct route: phase 0 replaces the pixel and its copies, other phases add.
void splatSample(const StageInputs& inputs, const PathRecord& record);
// The shared-buffer route; false when an abort ended the wait for a buffer (nothing written).
bool splatSampleDeferred(const StageInputs& inputs, const PathRecord& record, SampleCursor& cursor);
// A sample that carries nothing, for a camera ray that failed: the merge still counts it at
// `pixel` (packed as the shared route packs it) with tag `tag`. False when an abort ended the
// wait for a buffer.
bool appendEmptySample(const StageInputs& inputs, SampleCursor& cursor, uint32 pixel, uint8 tag);
// Phase 0: the pixel and every pixel of its copy chain go black.
void clearPixel(const StageInputs& inputs, WarpPixel pixel);

// Add three half values to the denoiser's sums at the packed sub-pixel x | y << 16, each sum
// rounded back to half precision.
void korvelAddAuxAlbedo(Vector2d<half3>& sums, const half (&value)[3], uint32 subPixel);
void korvelAddAuxNormal(Vector2d<half3>& sums, const half (&value)[3], uint32 subPixel);

}  // namespace qm::vessa::korvel::cpu
