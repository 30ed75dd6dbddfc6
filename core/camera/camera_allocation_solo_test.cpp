// Ray generation, aperture sampling and the evaluation context's per-hit work run on every render
// thread for every sample: none of them allocates. This program counts every allocation of the
// process, so it runs alone.
#include <gtest/gtest.h>

#include "core/camera/camera_thick_lens.h"
#include "core/camera/camera_thin_lens.h"
#include "core/camera/path_eval_ctx.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/surface_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

TEST(CameraAllocation, PerRayAndPerHitWorkAllocatesNothing) {
    // Without the hook the count would stay 0 and the test would pass whatever the code did.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    LensSettings settings;
    settings.transform = math::Mat4::translation(0, 0, -1);
    settings.focalLength = 0.085f;
    settings.focusDistance = 0.43f;
    settings.fStop = 8;
    settings.opticalVignetting = 0.5f;
    settings.shape = "straight";
    settings.blades = 6;
    CameraThinLens hexagonal;
    testing::setFilm(hexagonal.sensor(), 0.036f, 0.024f, 300, 200);
    hexagonal.setUp(settings, Projection::perspective);
    // Switched on after the first lens has been set up, so it is the thick lens that takes the
    // wavelength path.
    settings.dispersion = true;
    CameraThickLens thick;
    // The film must be set before setUp, which computes the film area from the sensor.
    testing::setFilm(thick.sensor(), 0.036f, 0.024f, 300, 200);
    ASSERT_TRUE(thick.setUp(settings, Projection::perspective, "lens"));

    // What is built from here to the lambda may allocate, as it lies outside the counted stretch.
    testing::BoxSurface surface;
    testing::PlainMaterial material;
    const Instance instance(10, vessa_sdk::Path(), 1, &surface, math::Mat4d::translation(1, 2, 3),
                            &material, {}, 0);
    const vessa_sdk::Input constant = testing::valueInput(0.5);
    math::Vec2f uvs[16];
    Frame frame;
    Frame::fromNormal(frame, float3(0, 0, 1));
    const float wavelengths[8] = {400, 440, 480, 520, 560, 600, 640, 680};

    // Volatile, so the compiler must carry out each addition and cannot drop the calls whose
    // results feed it.
    volatile float sink = 0;
    const long allocations = allocationsOf([&] {
        // Built inside the counted stretch, so its construction must not allocate either.
        PathEvalCtx ctx;
        for (int i = 0; i < 100; ++i) {
            // The samples stay inside the 300 × 200 raster and in [0, 1) on the lens: i = 99 gives
            // raster (297, 93) and lens (0.9, 1/7).
            const float2 raster(float(i * 3 % 300), float(i * 7 % 200));
            const float2 lens(float(i % 10) / 10, float(i % 7) / 7);
            float weights[8];
            float3 origin, direction;
            double3 originD, directionD;
            sink = sink +
                   hexagonal.generateRayFloat(origin, direction, weights, nullptr, raster, lens, 0);
            sink = sink + float(hexagonal.generateRay(originD, directionD, weights, nullptr, raster,
                                                      double2(lens.x, lens.y), 0));
            // The index walks through all eight wavelengths, so refraction is traced at each of
            // them.
            sink = sink + thick.generateRayFloat(origin, direction, weights, wavelengths, raster,
                                                 lens, uint32(i % 8));
            double distance;
            float2 back;
            // Only the cost of the call matters here; the raster it finds is not checked.
            sink = sink + float(hexagonal.projectToRasterFromEye(distance, back, originD));
            ctx.setCamera(hexagonal);
            ctx.setHit(instance, uvs, math::Pos3f(1, 2, 3), frame, surface.bounds);
            ctx.setInput(constant);
            sink = sink + ctx.evalFloat() + ctx.evalRgb().g + ctx.evalVec3().z;
        }
    });
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace qm::vessa
