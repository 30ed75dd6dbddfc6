#pragma once

#include <cstddef>

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk {

// The camera of an evaluation, as the renderer fills it: enough for node code to project a world
// point onto the screen and to read the camera's film.
struct CamCtx {
    // Projects `world` to screen coordinates in `screen`; false when the point has no projection.
    using ScreenUVFn = bool (*)(const void* camera, const math::Pos3* world, math::Pos2* screen);

    // False, and `screen` untouched, without a camera or a projection.
    bool getScreenUV(math::Pos3 world, math::Pos2* screen) const {
        if (!screenUVFn || !camera) return false;
        return screenUVFn(camera, &world, screen);
    }

    const void* camera = nullptr;  // handed back to screenUVFn
    float targetDistance = 8.0f;
    float focalLength = 42.0f;
    math::Vec2f sensorSize;
    math::Vec2f filmValues;  // users read their ratio
    uint8 reserved[32] = {};
    // The camera's axes in rows 0 to 2, its position in row 3.
    math::MatT<4, float> cameraMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ScreenUVFn screenUVFn = nullptr;
};

// The environment and the hit of an evaluation: records of the renderer, opaque to nodes.
struct EnvCtx {
    const void* environment = nullptr;
};
struct HitCtx {
    const void* hit = nullptr;
};

// What travels with every evaluation of a node output: what is evaluated (input, output, the data
// record of the output's node) and where (transform, tangent frame, UV sets, bounds). Node-library
// modules receive it by pointer and build it by value, so its field order and widths are part of
// the module interface and never change; nothing here allocates.
//
// A copy takes every field as it is, pointers included: a copy of a context that reads its own
// scratch sets still reads its source's, so it reports its own count (setNumUVs), not 16.
struct QM_API EvalCtx {
    // Identity transform and tangent frame, the default box, everything else zero or null.
    EvalCtx();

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
    void setHash(uint64 hash) { m_hash = hash; }
    const interfaces::INode* xform() const { return m_xform; }
    void setXform(const interfaces::INode* xform) { m_xform = xform; }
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

    // Never null: without a record of its own the context reads a shared default one.
    const CamCtx* camCtx() const;
    const EnvCtx* envCtx() const;
    const HitCtx* hitCtx() const;
    void setCamCtx(const CamCtx* camCtx) { m_camCtx = camCtx; }
    void setEnvCtx(const EnvCtx* envCtx) { m_envCtx = envCtx; }
    void setHitCtx(const HitCtx* hitCtx) { m_hitCtx = hitCtx; }

    const math::Mat4& transform() const { return m_transform; }
    void setTransform(const math::Mat4& transform) { m_transform = transform; }

    // Linear evaluation is evaluation for a scalar or for a normal.
    bool isForScalar() const { return (m_flags & kForScalar) != 0; }
    bool isForNormal() const { return (m_flags & kForNormal) != 0; }
    bool isForLinear() const { return (m_flags & (kForScalar | kForNormal)) != 0; }
    void setForScalar(bool on) { setFlags(kForScalar, on); }
    void setForNormal(bool on) { setFlags(kForNormal, on); }
    void setForLinear(bool on) { setFlags(kForScalar | kForNormal, on); }

    // Frame, box and position are kept in single precision: doubles come back rounded to float.
    math::MatT<3, double> tangentFrame() const {
        return converted<math::MatT<3, double>>(m_tangentFrame);
    }
    void setTangentFrame(const math::MatT<3, double>& frame) {
        m_tangentFrame = converted<math::MatT<3, float>>(frame);
    }
    math::Aabb bbox() const { return converted<math::Aabb>(m_bbox); }
    void setBbox(const math::Aabb& box) { m_bbox = converted<math::Aabbf>(box); }
    math::Pos3 localPosition() const { return converted<math::Pos3>(m_localPosition); }
    void setLocalPosition(const math::Pos3& position) {
        m_localPosition = converted<math::Pos3f>(position);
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
    // Set 0 of the scratch sets, whatever `uvs` reads now.
    void setUV0(float u, float v) { m_scratchUVs[0] = math::Vec2f(u, v); }
    void setUV0(double u, double v) { setUV0(float(u), float(v)); }
    void setUV0(const math::Vec2f& uv) { m_scratchUVs[0] = uv; }
    void setUV0(const math::Vec2d& uv) { setUV0(uv.x, uv.y); }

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
        // A copy would restore twice.
        EvalScope(const EvalScope&) = delete;
        EvalScope& operator=(const EvalScope&) = delete;

    private:
        EvalCtx* m_ctx;
        const interfaces::IOutput* m_saved;
    };

    // Sets the data record for the length of a block. A null context does nothing.
    class DataScope {
    public:
        DataScope(EvalCtx* ctx, const void* data)
            : m_ctx(ctx), m_saved(ctx ? ctx->m_data : nullptr) {
            if (m_ctx) m_ctx->m_data = data;
        }
        ~DataScope() {
            if (m_ctx) m_ctx->m_data = m_saved;
        }
        DataScope(const DataScope&) = delete;
        DataScope& operator=(const DataScope&) = delete;

    private:
        EvalCtx* m_ctx;
        const void* m_saved;
    };

    static constexpr int kScratchUVCount = 16;

private:
    static constexpr uint32 kForScalar = 2;
    static constexpr uint32 kForNormal = 4;

    // Only the named bits change; the others belong to no accessor.
    void setFlags(uint32 bits, bool on) { m_flags = on ? m_flags | bits : m_flags & ~bits; }

    // A math value in another component type, component by component.
    template <class To, class From>
    static To converted(const From& from) {
        const auto in = math::components(from);
        math::ComponentArray<To> out;
        static_assert(out.size() == in.size());
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = typename To::Component(in[i]);
        return math::fromComponents<To>(out);
    }

    uint64 m_hash = 0;
    const interfaces::INode* m_xform = nullptr;
    const interfaces::IInput* m_input = nullptr;
    const interfaces::IOutput* m_output = nullptr;
    const void* m_data = nullptr;
    const CamCtx* m_camCtx = nullptr;
    const EnvCtx* m_envCtx = nullptr;
    const HitCtx* m_hitCtx = nullptr;
    math::Mat4 m_transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32 m_flags = 0;
    math::MatT<3, float> m_tangentFrame{1, 0, 0, 0, 1, 0, 0, 0, 1};
    math::Aabbf m_bbox;
    math::Pos3f m_localPosition;
    // Kept for the layout modules are built against.
    [[maybe_unused]] float m_reservedPosition[3] = {};
    [[maybe_unused]] uint8 m_reserved[23] = {};
    uint8 m_numUVs = 0;
    const math::Vec2f* m_uvs = nullptr;
    const math::Vec2f* m_stashedUVs = nullptr;
    math::Vec2f m_scratchUVs[kScratchUVCount] = {};

    friend struct EvalCtxLayout;
};

// The layouts modules are built against, without padding.
struct EvalCtxLayout {
    static_assert(offsetof(EvalCtx, m_hash) == 0 && offsetof(EvalCtx, m_xform) == 8 &&
                  offsetof(EvalCtx, m_input) == 16 && offsetof(EvalCtx, m_output) == 24 &&
                  offsetof(EvalCtx, m_data) == 32 && offsetof(EvalCtx, m_camCtx) == 40 &&
                  offsetof(EvalCtx, m_envCtx) == 48 && offsetof(EvalCtx, m_hitCtx) == 56 &&
                  offsetof(EvalCtx, m_transform) == 64 && offsetof(EvalCtx, m_flags) == 192 &&
                  offsetof(EvalCtx, m_tangentFrame) == 196 && offsetof(EvalCtx, m_bbox) == 232 &&
                  offsetof(EvalCtx, m_localPosition) == 256 &&
                  offsetof(EvalCtx, m_reservedPosition) == 268 &&
                  offsetof(EvalCtx, m_reserved) == 280 && offsetof(EvalCtx, m_numUVs) == 303 &&
                  offsetof(EvalCtx, m_uvs) == 304 && offsetof(EvalCtx, m_stashedUVs) == 312 &&
                  offsetof(EvalCtx, m_scratchUVs) == 320 && sizeof(EvalCtx) == 448);
    static_assert(offsetof(CamCtx, targetDistance) == 8 && offsetof(CamCtx, focalLength) == 12 &&
                  offsetof(CamCtx, sensorSize) == 16 && offsetof(CamCtx, filmValues) == 24 &&
                  offsetof(CamCtx, reserved) == 32 && offsetof(CamCtx, cameraMatrix) == 64 &&
                  offsetof(CamCtx, screenUVFn) == 128 && sizeof(CamCtx) == 136);
    static_assert(sizeof(EnvCtx) == 8 && sizeof(HitCtx) == 8);
};

}  // namespace qm::vessa_sdk
