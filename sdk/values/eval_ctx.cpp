#include "sdk/values/eval_ctx.h"

#include "sdk/values/default_eval_box.h"

namespace qm {

constinit const math::Aabbf vessa::defaultEvalBox{};

namespace vessa_sdk {
namespace {

// What a context without records of its own reads: constants, built before any caller runs.
constinit const CamCtx kDefaultCamCtx{};
constinit const EnvCtx kDefaultEnvCtx{};
constinit const HitCtx kDefaultHitCtx{};

}  // namespace

EvalCtx::EvalCtx() : m_bbox(vessa::defaultEvalBox) {}

const CamCtx* EvalCtx::camCtx() const {
    return m_camCtx ? m_camCtx : &kDefaultCamCtx;
}

const EnvCtx* EvalCtx::envCtx() const {
    return m_envCtx ? m_envCtx : &kDefaultEnvCtx;
}

const HitCtx* EvalCtx::hitCtx() const {
    return m_hitCtx ? m_hitCtx : &kDefaultHitCtx;
}

}  // namespace vessa_sdk
}  // namespace qm
