#pragma once

#include <cstddef>

#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk {

struct CamCtx;
struct EnvCtx;
struct HitCtx;

// What travels with every evaluation of a node output: what is evaluated (input, output, the data
// record of the output's node) and where (transform, tangent frame, UV sets, bounds). Node-library
// modules receive it by pointer and build it by value, so its field order and widths are part of
// the module interface and never change; nothing here allocates.
struct EvalCtx {
    EvalCtx() = default;

    // A new context evaluating `input` or `output`. The record has no padding, so every byte of it
    // is set by the constructor.
    static EvalCtx make(const interfaces::IInput* input) {
        EvalCtx ctx;
        ctx.setInput(input);
        return ctx;
    }
    static EvalCtx make(const interfaces::IOutput* output) {
        EvalCtx ctx;
        ctx.setOutput(output);
        return ctx;
    }

    uint64 hash() const { return m_hash; }
    const interfaces::INode* xform() const { return m_xform; }
    const interfaces::IInput* input() const { return m_input; }
    const interfaces::IOutput* output() const { return m_output; }
    const void* data() const { return m_data; }

    // The input, the output it is connected to and the data record of that output's node.
    void setInput(const interfaces::IInput* input) {
        m_input = input;
        setOutput(input ? input->output() : nullptr);
    }
    // The output and the data record of its node; the input stays.
    void setOutput(const interfaces::IOutput* output) {
        m_output = output;
        const interfaces::INode* node = output ? output->ownerNode() : nullptr;
        m_data = node ? node->data() : nullptr;
    }
    void setData(const void* data) { m_data = data; }

    const math::Mat4& transform() const { return m_transform; }
    void setTransform(const math::Mat4& transform) { m_transform = transform; }

    // The point in the surface's own coordinates, kept in single precision.
    math::Pos3 localPosition() const {
        return math::Pos3(m_localPosition[0], m_localPosition[1], m_localPosition[2]);
    }
    void setLocalPosition(const math::Pos3& position) {
        m_localPosition[0] = float(position.x);
        m_localPosition[1] = float(position.y);
        m_localPosition[2] = float(position.z);
    }

    // 16 while the context reads its own scratch sets.
    uint8 numUVs() const { return m_uvs == m_scratchUVs ? uint8{kScratchUVCount} : m_numUVs; }
    void setNumUVs(uint8 count) { m_numUVs = count; }
    const math::Vec2f* uvs() const { return m_uvs; }
    void setUVs(const math::Vec2f* uvs) { m_uvs = uvs; }
    math::Vec2f* scratchUVs() { return m_scratchUVs; }
    void useScratchUVs() { m_uvs = m_scratchUVs; }
    // One level: the caller's sets are kept while the context reads its scratch sets.
    void stashUVs() {
        m_stashedUVs = m_uvs;
        m_uvs = m_scratchUVs;
    }
    void unstashUVs() {
        m_uvs = m_stashedUVs;
        m_stashedUVs = nullptr;
    }
    void setUV0(float u, float v) { m_scratchUVs[0] = math::Vec2f(u, v); }

    // Evaluates `output` for the length of a block: the previous output and the data record of
    // its node come back at the end. A null context does nothing.
    class EvalScope {
    public:
        EvalScope(EvalCtx* ctx, const interfaces::IOutput* output)
            : m_ctx(ctx), m_saved(ctx ? ctx->m_output : nullptr) {
            if (m_ctx) m_ctx->setOutput(output);
        }
        ~EvalScope() {
            if (m_ctx) m_ctx->setOutput(m_saved);
        }
        EvalScope(const EvalScope&) = delete;
        EvalScope& operator=(const EvalScope&) = delete;

    private:
        EvalCtx* m_ctx;
        const interfaces::IOutput* m_saved;
    };

    static constexpr int kScratchUVCount = 16;

private:
    uint64 m_hash = 0;
    const interfaces::INode* m_xform = nullptr;
    const interfaces::IInput* m_input = nullptr;
    const interfaces::IOutput* m_output = nullptr;
    const void* m_data = nullptr;
    // Filled by the engine when it shades; the node model keeps their places in the layout.
    [[maybe_unused]] const CamCtx* m_camCtx = nullptr;
    [[maybe_unused]] const EnvCtx* m_envCtx = nullptr;
    [[maybe_unused]] const HitCtx* m_hitCtx = nullptr;
    math::Mat4 m_transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    [[maybe_unused]] uint32 m_flags = 0;
    [[maybe_unused]] float m_tangentFrame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    [[maybe_unused]] float m_bbox[6] = {};
    float m_localPosition[3] = {};
    [[maybe_unused]] float m_reservedPosition[3] = {};
    [[maybe_unused]] uint8 m_reserved[23] = {};
    uint8 m_numUVs = 0;
    const math::Vec2f* m_uvs = nullptr;
    const math::Vec2f* m_stashedUVs = nullptr;
    math::Vec2f m_scratchUVs[kScratchUVCount] = {};

    friend struct EvalCtxLayout;
};

// The layout modules are built against, without padding.
struct EvalCtxLayout {
    static_assert(offsetof(EvalCtx, m_transform) == 64 && offsetof(EvalCtx, m_flags) == 192 &&
                  offsetof(EvalCtx, m_tangentFrame) == 196 && offsetof(EvalCtx, m_bbox) == 232 &&
                  offsetof(EvalCtx, m_localPosition) == 256 && offsetof(EvalCtx, m_numUVs) == 303 &&
                  offsetof(EvalCtx, m_uvs) == 304 && offsetof(EvalCtx, m_scratchUVs) == 320 &&
                  sizeof(EvalCtx) == 448);
};

}  // namespace qm::vessa_sdk
