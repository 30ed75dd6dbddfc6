// Arbitrary bytes as a text scene; the sensor of every camera in it is updated from its nodes,
// as an interactive and a final render read it, and its tone mapper maps a few colours. Any
// crash or sanitizer report is a bug; so is a film that is not finite after a successful update,
// a colour that is not finite out of finite light, a colour mapped alone that differs from the
// same colour mapped in a row, and a node left alive once the scene has let go of the nodes the
// text made. The scene's post-effect state is bound and read as well: every camera reading and
// the aperture outline must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/geometry/sensor.h"
#include "core/image/camera_readers.h"
#include "core/image/exposure.h"
#include "core/image/image_gen_state.h"
#include "core/image/tonemapping.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/vsa_reader.h"

namespace sensor_update_fuzz {

namespace impl = qm::vessa_sdk::impl;
using qm::vessa::float3;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

// Black, greys, a saturated and an out-of-gamut colour, and light far above white, in XYZ: a
// group of four and a short one for the row form.
const float3 kColours[] = {{0, 0, 0},
                           {0.18f, 0.19f, 0.2f},
                           {0.95f, 1, 1.09f},
                           {0.41f, 0.21f, 0.02f},
                           {-0.05f, 0.1f, 0.3f},
                           {95, 100, 109}};
constexpr qm::uint32 kColourCount = qm::uint32(std::size(kColours));

bool finite(const float3& c) {
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}
bool finite(const qm::vessa::float2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

void mapColours(const qm::vessa::Sensor& sensor) {
    const qm::vessa::Tonemapping* op = sensor.activeTonemapper;
    if (!op) return;
    float3 row[kColourCount];
    op->applyRow(row, kColours, kColourCount);
    for (qm::uint32 i = 0; i < kColourCount; ++i) {
        // One by one and four at a time give the same bits.
        const float3 alone = op->apply(kColours[i]);
        check(finite(alone) && std::memcmp(&alone, &row[i], sizeof alone) == 0);
    }
}

bool finite(float value) {
    return std::isfinite(value);
}

// A grating filter the lens filters may list; its node type comes with the grating's own node.
const char* const kGratingFilterType =
    R"({"gratingFilter": {"bases": ["lensFilter"], "inputs": {"rotation": {"type": "real"}}}})";

void readPostEffects(const qm::vessa_sdk::Scene& handle) {
    using namespace qm::vessa;
    ImageGenState state;
    state.setScene(handle);
    state.readPostEffects();
    check(finite(state.ndTransmission()));
    for (const float2& vertex : state.apertureOutline()) check(finite(vertex));
    check(state.apertureOutline().size() <= kMaxApertureBlades);
    check(finite(cameraSensorSize(state)));
    for (float value :
         {lensFocalLength(state), lensFStop(state), cameraShutterInput(state), cameraFStop(state),
          cameraShutter(state), cameraIso(state), bloomUniform(state), bloomVertical(state)})
        check(finite(value));
    check(lensFStop(state) >= 0.01f);
    const int shape = int(apertureShape(state));
    check(shape >= 0 && shape <= 2);
    const qm::vessa_sdk::Node grating = gratingFilterNode(state);
    check(!grating || grating.isTypeOf("gratingFilter"));
    imageResolution(state);
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    qm::vessa_sdk::Scene(&scene()).parseDefs(kGratingFilterType);
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::int64 nodes = vessa_fuzz::nodesBesideDefinitions({&scene()});
    impl::parseVsa(&scene(), vessa_fuzz::fuzzText(data, size));
    {
        qm::vessa_sdk::Scene handle(&scene());
        for (const qm::vessa_sdk::Node& camera : handle.nodes("camera")) {
            qm::vessa::Sensor sensor;
            for (bool interactive : {false, true}) {
                if (!sensor.update(camera, interactive, interactive)) continue;
                check(sensor.resolution.x >= 1 && sensor.resolution.y >= 1);
                // The cameras map every pixel through these.
                check(finite(sensor.sensorSize) && finite(sensor.filmSize) &&
                      finite(sensor.shift) && finite(sensor.pixelsPerMetre));
                mapColours(sensor);
                // Read again as the solvers do before each image: unchanged nodes keep it.
                sensor.readTonemapping(camera["sensor"].asNode());
                mapColours(sensor);
            }
        }
        readPostEffects(handle);
    }
    vessa_fuzz::emptyScene(scene());
    check(vessa_fuzz::nodesBesideDefinitions({&scene()}) == nodes);
    return 0;
}

}  // namespace sensor_update_fuzz

VESSA_FUZZ_TARGET(sensor_update_fuzz, sensor_update_fuzz::initialize, sensor_update_fuzz::run);
