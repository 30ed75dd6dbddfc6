/*
 * Loads the image of a dome light and turns its texels into spectral radiance for the render
 * threads. load has to run first: it stores the node, the image and the scale that
 * setupProjection, prepare and the lookups read afterwards. A lookup goes from a uv and a map cell
 * through texelNearest to one linear RGB colour, which radianceRgb spreads over eight wavelengths.
 * Without an image the lookups give black, so a failed load needs no special case in the render.
 */
#include "core/lights/ibl_emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/engine/render_world_flags.h"
#include "core/geometry/frame.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/ibl_pixels.h"
#include "core/lights/ibl_spherical_map.h"
#include "core/lights/light_hit.h"
#include "core/lights/light_units.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/concentric_disk.h"
#include "core/sampling/wavelength_sets.h"
#include "corelib/log.h"
#include "corelib/soft_assertions.h"
#include "sdk/api/film_fit.h"
#include "sdk/api/scene_handle.h"
#include "sdk/colour/image_loader.h"

namespace qm::vessa {

namespace {

constexpr float kInvPi = float(1 / std::numbers::pi);

// The file the dome shows: the path node's, else the image dome's own; the path as written when
// the scene finds no file for it, so that the message names it.
String imagePathOf(const vessa_sdk::Node& settingsNode, const vessa_sdk::Node& domeNode) {
    vessa_sdk::Node source;
    if (domeNode.isTypeOf("path"))
        source = domeNode;
    else if (settingsNode.isTypeOf("imageDome"))
        source = settingsNode;
    // Neither node names a file; the empty path makes load skip the loader and fail.
    if (!source) return String();
    const String found = source.scene().resolveInputPath(source);
    return found.isEmpty() ? source.asPath() : found;
}

// A real input as a float, `fallback` when the node has none; a value no float can hold (NaN,
// infinities, overflow) gives 0, a black dome.
float finiteOf(const vessa_sdk::Node& node, const char* name, double fallback) {
    const double value = node.hasInput(name) ? node.input(name).asReal(true) : fallback;
    const float narrowed = float(value);
    return std::isfinite(narrowed) ? narrowed : 0.0f;
}

// Whether a bound image can be mapped: it has pixels and its cell spans stay in 32 bits.
bool usableSize(const ImageTexture& image) {
    // The product is taken in 64 bits: 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and
    // pass, but here it exceeds UINT32_MAX and is refused.
    return image.width() > 0 && image.height() > 0 &&
           uint64(image.width()) * image.height() <= UINT32_MAX;
}

}  // namespace

bool hasInvalidPixels(const ImageTexture& image) {
    if (image.format == ImageTextureFormat::Rgb8 || image.format == ImageTextureFormat::Rgba8)
        return false;
    // Alpha is counted too, so a negative alpha makes the image invalid although imagePixel never
    // reads it.
    const uint64 count = image.bytes.size() / sizeof(float);
    const float* values = image.floats();
    // The negated range test also catches NaN, which fails any comparison.
    for (uint64 i = 0; i < count; ++i)
        if (!(values[i] >= 0 && values[i] <= FLT_MAX)) return true;
    return false;
}

IblEmitter::IblEmitter(const vessa_sdk::Node& emitterNode) : Emitter(emitterNode) {
    readCommon(emitterNode);
    readEmitterInputs(emitterNode);
    priority = INT32_MIN;
    contributionCount = 0;
    shadingRecordSize = 0;
    kindFlags |= kKeepOnClear | kEmitter | kEmitterCompanion;
}

bool IblEmitter::load(LoadedImageCache& cache, const vessa_sdk::Node& settingsNode,
                      const vessa_sdk::Node& dome) {
    // Whether the image changed is decided by its pixels below: a node edit alone (a rotation,
    // a new luminance) leaves the map as it is.
    node = settingsNode;
    domeNode = dome;
    path = imagePathOf(settingsNode, dome);

    const uint8* held = image ? image->bytes.data() : nullptr;
    vessa_sdk::impl::ImageDescription description;
    ImageLoadStatus status = ImageLoadStatus::NotAFile;
    bool loaded = !path.isEmpty() && loadImageLinear(cache, image, description, status, path, true);
    if (loaded && !usableSize(*image)) {
        status = ImageLoadStatus::UnsupportedChannels;
        loaded = false;
    }
    // With the image released the lookups return black. imageChanged is set even if there was no
    // image before, and the early return leaves scale and bilinear as an earlier load set them.
    if (!loaded) {
        image.release();
        reportFailure(int32(status));
        imageChanged = true;
        return false;
    }
    imageChanged = image->bytes.data() != held;
    // Only new pixels are scanned, so editing a node neither costs a pass over the image nor
    // repeats the warning. The image stays in use, as imagePixel counts the bad values as 0.
    if (imageChanged && hasInvalidPixels(*image))
        logWarning("IBL file has invalid pixels: %s", path.buf());

    // A path node as dome supplies just the file; the brightness then comes from the settings
    // node.
    const vessa_sdk::Node& source = dome.isTypeOf("imageDome") ? dome : settingsNode;
    const float product = finiteOf(source, "luminance", 1.0) * finiteOf(source, "multiplier", 1.0);
    // Two finite factors can still overflow: 1e30 times 1e30 is infinite as a float and gives a
    // scale of 0.
    scale = std::isfinite(product) ? product : 0.0f;
    const ReferenceWhite& white = referenceWhite();
    luminousReference = white.luminous;
    radiometricReference = white.radiometric;
    const String interpolation = inputIfAny(settingsNode, "interpolation").asString(true);
    bilinear = interpolation.compareNoCase("bilinear") == 0;
    return true;
}

// The cases are the numeric values of ImageLoadStatus, which load casts to int32, so the two have
// to stay in step.
void IblEmitter::reportFailure(int32 status) const {
    switch (status) {
        case 2:
            if (!path.isEmpty()) logError("IBL file not found: %s", path.buf());
            break;
        case 3:
            logError("IBL file could not be opened: %s", path.buf());
            break;
        case 4:
            logError("IBL file could not be read: %s", path.buf());
            break;
        case 5:
            logError("IBL file contains unsupported format: %s", path.buf());
            break;
        default:
            logError("IBL file unknown error: %s", path.buf());
    }
}

void IblEmitter::setupProjection(const math::Vec2u& resolution) {
    const String mode = inputIfAny(node, "projection").asString(true);
    const double w = width(), h = height();
    math::Vec2d extent(0, 0);
    screenOffset = float2(0, 0);
    if (mode.compareNoCase("screenFit") == 0) {
        projection = kScreenFit;
        const math::Vec2d fit =
            vessa_sdk::fitFilmToResolution(vessa_sdk::FilmFit_Overscan, math::Vec2d(w, h),
                                           math::Vec2d(resolution.x, resolution.y), 1);
        if (w > 0 && h > 0) {
            // Centres the fitted film on the image. If a 2000 x 1000 image is fitted to 2000 x
            // 2000, the offset is (0, -0.5) and the extent (1, 2), so v runs from -0.5 to 1.5 over
            // the render's height.
            screenOffset = float2(float((w - fit.x) * 0.5 / w), float((h - fit.y) * 0.5 / h));
            extent = math::Vec2d(fit.x / w, fit.y / h);
        }
    } else if (mode.compareNoCase("screen") == 0) {
        projection = kScreen;
        extent = math::Vec2d(1, 1);
    } else {
        projection = kSpherical;
    }
    // An extent of 1 over 1920 pixels is 1/1920 uv per pixel. The spherical mode keeps the extent
    // 0 and so gets a zero scale.
    screenScale = float2(resolution.x ? float(extent.x / resolution.x) : 0.0f,
                         resolution.y ? float(extent.y / resolution.y) : 0.0f);
}

// Needs an image with pixels, since an empty one would give clamp an upper bound of -1. The
// callers test for a null image first, and load keeps none without pixels.
math::Vec3f IblEmitter::texelAt(int64 x, int64 y) const {
    const int64 w = width(), h = height();
    x = std::clamp<int64>(x, 0, w - 1);
    y = std::clamp<int64>(y, 0, h - 1);
    return imagePixel(*image, uint64(y) * uint64(w) + uint64(x));
}

math::Vec3f IblEmitter::texelNearest(const float2& uv, uint32 cell) const {
    if (!image) return math::Vec3f(0, 0, 0);
    const uint32 column = cell % IblSphericalMap::kColumns, row = cell / IblSphericalMap::kColumns;
    // The cell edges are exact floats, being whole numbers over a power of two. Cell 2049 is
    // column 1 of row 1, so u is held in [1/2048, 2/2048); on an image 4096 texels wide that
    // reaches texels 2 and 3 only.
    const float columnLow = std::ldexp(float(column), -11);
    const float rowLow = std::ldexp(float(row), -10);
    // fmax before fmin: a NaN uv takes the cell's corner.
    const float u = std::fmin(std::fmax(uv.x, columnLow),
                              std::nextafter(std::ldexp(float(column + 1), -11), 0.0f));
    // nextafter toward 0 gives the last float before the next cell, so a uv on the shared edge
    // cannot slip into the neighbour, which has its own density.
    const float v =
        std::fmin(std::fmax(uv.y, rowLow), std::nextafter(std::ldexp(float(row + 1), -10), 0.0f));
    return texelAt(int64(float(width()) * u), int64(float(height()) * v));
}

math::Vec3f IblEmitter::texelBilinear(const float2& uv) const {
    if (!image) return math::Vec3f(0, 0, 0);
    const int64 w = width(), h = height();
    const float x = float(w) * IblSphericalMap::clampedUv(uv.x);
    const float y = float(h) * IblSphericalMap::clampedUv(uv.y);
    const int64 i = int64(std::floor(x)), j = int64(std::floor(y));
    const float fx = x - float(i), fy = y - float(j);
    // The neighbour toward which uv lies from the texel centre, and the two weights.
    const int64 ni = fx >= 0.5f ? i + 1 : i - 1;
    // The weight falls with the distance from the texel centre. With w = 4 and uv.x = 0.3, x is
    // 1.2: texel 1 has its centre at 1.5 and weighs 0.7, texel 0 gets the other 0.3.
    const float wx = fx >= 0.5f ? 1.5f - fx : fx + 0.5f;
    const int64 nj = fy >= 0.5f ? j + 1 : j - 1;
    const float wy = fy >= 0.5f ? 1.5f - fy : fy + 0.5f;
    // The remainder of a negative number is not positive in C++, hence the added w: column -1 of 4
    // becomes 3. The left and right edges of a lat-long image meet, so columns wrap.
    const auto wrapped = [w](int64 c) { return ((c % w) + w) % w; };
    const int64 c0 = wrapped(i), c1 = wrapped(ni);
    // nj can be -1 or h at the poles; texelAt clamps it, which repeats the edge row.
    const math::Vec3f top = texelAt(c0, j) * wx + texelAt(c1, j) * (1 - wx);
    const math::Vec3f bottom = texelAt(c0, nj) * wx + texelAt(c1, nj) * (1 - wx);
    return top * wy + bottom * (1 - wy);
}

void IblEmitter::radianceRgb(float (&out)[8], const WavelengthSet& set,
                             const math::Vec3f& rgb) const {
    // A reference that is not positive gives black instead of a division by zero.
    const float factor = luminousReference > 0 ? float(scale / luminousReference) : 0.0f;
    for (int j = 0; j < 8; ++j)
        out[j] =
            std::max(0.0f, rgb.x * set.emitR[j] + rgb.y * set.emitG[j] + rgb.z * set.emitB[j]) *
            factor;
}

void IblEmitter::prepare() {
    hemispherical = inputIfAny(node, "hemispherical").asBool(true);
    kindFlags |= kPrepared;
    lightFlags |= kLightTextured;
}

double IblEmitter::sampleEmission(float (&power)[8], double3& origin, const double3&,
                                  double3& direction, const Frame& frame,
                                  const math::Vec2d& u) const {
    const math::Vec2d disk = concentricSampleDisk(u);
    const double3 along(frame.normal.x, frame.normal.y, frame.normal.z);
    const double3 t1(frame.tangent.x, frame.tangent.y, frame.tangent.z);
    const double3 t2(frame.bitangent.x, frame.bitangent.y, frame.bitangent.z);
    const double3 centre = worldCenter + (t1 * disk.x + t2 * disk.y) * worldRadius;
    // The ray starts on the world's sphere on the dome's side and runs along the emitted
    // direction.
    origin = centre - along * worldRadius;
    direction = along;
    // Each wavelength carries pi, the reciprocal of the returned density of 1/pi over the unit
    // disk, so their product is 1. The image plays no part here.
    for (float& value : power) value = float(std::numbers::pi);
    return kInvPi;
}

// Does no lookup: it records an assertion and gives black. The dome's light is had from
// radianceAtHit and radianceToward.
void IblEmitter::radiance(float (&out)[8], const ShadingState&, const float3&) const {
    recordAssertion("0");
    std::fill(std::begin(out), std::end(out), 0.0f);
}

void IblEmitter::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                               const LightHit& hit) const {
    if (!image || (hemispherical && hit.direction.z < 1e-6f)) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    radianceRgb(out, wavelengths,
                texelNearest(hit.parameters, IblSphericalMap::cellOf(hit.parameters)));
}

void IblEmitter::radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                const LightSample& sample, const float3& direction,
                                const float2*) const {
    // `direction` runs from the dome toward the receiver: the dome point lies below the horizon
    // when it does not point down.
    if (!image || (hemispherical && direction.z > -1e-6f)) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    // The sample's own cell is passed along rather than derived from the uv again, because a uv
    // near a cell edge may have rounded into the next one.
    radianceRgb(out, wavelengths, texelNearest(sample.uv, sample.primitive));
}

// Returns the same constant as sampleEmission, so that a density asked for separately matches the
// sampled one.
double IblEmitter::directionPdf(const double3&, const double3&, const Frame&) const {
    return kInvPi;
}

bool IblEmitter::spreadFootprint(Footprint& footprint, const float3&, const Instance&) const {
    footprint.valid = false;
    return true;
}

}  // namespace qm::vessa
