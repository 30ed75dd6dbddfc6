#pragma once

namespace qm::vessa::korvel::cpu {

// The main solver's hooks into image generation: whether an image may be denoised, having its
// auxiliary images (albedo and normal) built from the sample image's 2 x 2 sub-pixel sums at
// sub-pixel (2x) or pixel (1x) resolution. Nothing is built unless the solver's denoise flag is
// set. The sample image those sums live in is not part of this build, so a hook asked to build
// them says so in the log and answers false: no image is ever denoised from sums not made.
class Vsi {
public:
    // `denoise` is the solver's current denoise decision, read at every call.
    explicit Vsi(const bool& denoise) : m_denoise(denoise) {}
    Vsi(const Vsi&) = delete;
    Vsi& operator=(const Vsi&) = delete;
    virtual ~Vsi() = default;

    virtual bool buildDenoiseAux2x();
    virtual bool buildDenoiseAux();

private:
    bool unavailable() const;

    const bool& m_denoise;
};

}  // namespace qm::vessa::korvel::cpu
