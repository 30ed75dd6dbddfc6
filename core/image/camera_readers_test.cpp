// The camera readers on camera, lens and sensor nodes made through the public SDK: the exposure
// of each mode against the closed forms and a Python oracle, the lens cameras' own reading of the
// same nodes, the definitions' defaults and the values a scene file may hold.
#include "core/image/camera_readers.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "core/camera/lens_settings.h"
#include "core/geometry/sensor.h"
#include "core/testing/camera_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Fixture for the reader tests: a test writes inputs on the scene's camera, lens and sensor nodes,
// binds the scene to `state`, and then compares what the readers answer.
class CameraReaders : public testing::CameraScene {
protected:
    // Writes all five exposure inputs, whatever the mode, so that no value from an earlier case
    // lingers. The f-number goes to the lens's first step, the one the readers look at.
    void setExposure(const char* mode, double fStop, double shutter, double ev, double iso) {
        camera.input("exposureMode") = mode;
        lens.input("steps").input(0).input("fStop") = fStop;
        camera.input("shutter") = shutter;
        camera.input("ev") = ev;
        sensor.input("iso") = iso;
    }
    void bind() {
        // Replaces `log` with what setScene alone prints. Warnings come from the readers later, so
        // a test that expects one captures the console again around the reader call.
        log = qm::testing::consoleOutputOf([&] { state.setScene(sdk); });
    }
    ImageGenState state;
    std::string log;
};

TEST_F(CameraReaders, ExposureOfEachMode) {
    struct Case {
        const char* mode;
        double fStop, shutter, ev, iso;
        float wantFStop, wantShutter, wantIso;
    };
    // By row: 100 * 4^2 * 125 / 2^12 = 48.828125 for the ISO, 2^10 / 2^2 = 256 for the shutter,
    // and sqrt(2^10 / 64) = 4 for the f-number. In the last two rows the floor of 0.01 enters the
    // formulas: 100 * 0.0001 * 100 / 2^0 = 1 and 2^0 / 0.0001 = 10000.
    const Case cases[] = {
        {"both", 4, 125, 12, 200, 4, 125, 48.828125f},
        {"aperture", 2, 125, 10, 200, 2, 256, 200},
        {"shutter", 2, 64, 10, 200, 4, 64, 200},
        {"manual", 2.8, 60, 10, 400, 2.8f, 60, 400},
        // Any other mode, an empty one too, is manual.
        {"Aperture", 2.8, 60, 10, 400, 2.8f, 60, 400},
        {"", 2.8, 60, 10, 400, 2.8f, 60, 400},
        // The lens's f-number is never below 0.01.
        {"both", 0, 100, 0, 400, 0.01f, 100, 1},
        {"aperture", -3, 100, 0, 400, 0.01f, 10000, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " f/" << c.fStop << " ev " << c.ev);
        setExposure(c.mode, c.fStop, c.shutter, c.ev, c.iso);
        bind();
        // These two readers report the inputs as set in every mode, apart from the f-number's
        // floor; the three after them report the exposure in effect.
        EXPECT_FLOAT_EQ(lensFStop(state), std::fmax(float(c.fStop), 0.01f));
        EXPECT_FLOAT_EQ(cameraShutterInput(state), float(c.shutter));
        EXPECT_FLOAT_EQ(cameraFStop(state), c.wantFStop);
        EXPECT_FLOAT_EQ(cameraShutter(state), c.wantShutter);
        EXPECT_FLOAT_EQ(cameraIso(state), c.wantIso);
        EXPECT_EQ(log, "");
    }
}

// Writes 4 * 4 * 4 * 5 = 320 combinations with the readers' answers to a binary file and leaves
// the judgement to the Python script, which passes by returning 0.
TEST_F(CameraReaders, ExposureKeepsTheExposureValueOnAGrid) {
    const char* const modes[] = {"aperture", "shutter", "both", "manual"};
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "settings.bin");
    for (uint32 mode = 0; mode < 4; ++mode)
        for (double fStop : {1.4, 2.0, 5.6, 22.0})
            for (double shutter : {1.0, 60.0, 522.45, 4000.0})
                for (double ev : {-6.0, 0.0, 9.5, 14.0, 21.0}) {
                    setExposure(modes[mode], fStop, shutter, ev, 400);
                    bind();
                    // A record is the mode's index in `modes`, four doubles as set, then three
                    // floats as read. The file carries no field names, so a change of order or
                    // type here must be matched in the script.
                    out.put(mode).put(fStop).put(shutter).put(ev).put(400.0);
                    out.put(cameraFStop(state)).put(cameraShutter(state)).put(cameraIso(state));
                }
    // The file has to be complete on disk before the script opens it, and a failed write ends the
    // test here.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "exposure_oracle.py", folder / "settings.bin"),
        0);
}

// One relation: the thin-lens camera and its sensor read the same exposure from the same nodes.
TEST_F(CameraReaders, TheLensCameraAgrees) {
    for (const char* mode : {"aperture", "shutter", "both", "manual"}) {
        SCOPED_TRACE(mode);
        setExposure(mode, 2.8, 250, 11, 800);
        bind();
        const LensSettings settings = readLensSettings(path(), false);
        Sensor film;
        // The sensor's members are filled by update, so a failure stops the test before `film` is
        // compared.
        ASSERT_TRUE(film.update(camera, false, false));
        EXPECT_FLOAT_EQ(settings.fStop, cameraFStop(state));
        EXPECT_FLOAT_EQ(settings.shutter, cameraShutter(state));
        EXPECT_FLOAT_EQ(film.iso, cameraIso(state));
        EXPECT_FLOAT_EQ(settings.focalLength, lensFocalLength(state));
        EXPECT_FLOAT_EQ(film.sensorSize.x, cameraSensorSize(state).x);
    }
}

// One snapshot of the scalar, vector and shape readers, so that whole cameras can be compared at
// once. The grating filter node is left out and checked separately.
struct Readings {
    math::Vec2u resolution;
    float2 sensorSize;
    float focalLength, fStop, shutterInput, cameraFStop, shutter, iso, uniform, vertical;
    ApertureShape shape;
};

Readings readingsOf(const ImageGenState& state) {
    // Positional initialisation: the order must follow the members of Readings. Eight neighbouring
    // members are floats, so two swapped calls would still compile.
    return {imageResolution(state), cameraSensorSize(state),   lensFocalLength(state),
            lensFStop(state),       cameraShutterInput(state), cameraFStop(state),
            cameraShutter(state),   cameraIso(state),          bloomUniform(state),
            bloomVertical(state),   apertureShape(state)};
}

// Floats are compared within a few units in the last place, the resolution and shape exactly.
void expectSame(const Readings& a, const Readings& b) {
    EXPECT_EQ(a.resolution, b.resolution);
    EXPECT_FLOAT_EQ(a.sensorSize.x, b.sensorSize.x);
    EXPECT_FLOAT_EQ(a.sensorSize.y, b.sensorSize.y);
    EXPECT_FLOAT_EQ(a.focalLength, b.focalLength);
    EXPECT_FLOAT_EQ(a.fStop, b.fStop);
    EXPECT_FLOAT_EQ(a.shutterInput, b.shutterInput);
    EXPECT_FLOAT_EQ(a.cameraFStop, b.cameraFStop);
    EXPECT_FLOAT_EQ(a.shutter, b.shutter);
    EXPECT_FLOAT_EQ(a.iso, b.iso);
    EXPECT_FLOAT_EQ(a.uniform, b.uniform);
    EXPECT_FLOAT_EQ(a.vertical, b.vertical);
    EXPECT_EQ(a.shape, b.shape);
}

// A camera without lens or sensor, and a state without a scene, read what fresh nodes hold.
TEST_F(CameraReaders, MissingNodesReadTheDefinitionsDefaults) {
    // The fixture's nodes are read before any input is changed, so `fresh` holds the SDK
    // definitions' own defaults. The literals below and the later comparisons tie the constants in
    // camera_defaults to them.
    bind();
    const Readings fresh = readingsOf(state);
    EXPECT_EQ(fresh.resolution, math::Vec2u(500, 500));
    EXPECT_FLOAT_EQ(fresh.sensorSize.x, 0.03f);
    EXPECT_FLOAT_EQ(fresh.focalLength, 0.042f);
    EXPECT_FLOAT_EQ(fresh.fStop, 5.6f);
    EXPECT_FLOAT_EQ(fresh.shutter, 522.45f);
    // The default mode is "both", so the ISO is derived: 16384 is 2^14 for the default ev of 14,
    // and the result is about 100.0002 rather than the sensor's stored 100.
    EXPECT_FLOAT_EQ(fresh.iso, float(100 * 5.6 * 5.6 * 522.45 / 16384));
    EXPECT_FLOAT_EQ(fresh.uniform, 0.5f);
    EXPECT_EQ(fresh.vertical, 0);
    EXPECT_EQ(fresh.shape, ApertureShape::circular);

    vessa_sdk::Node bare = sdk.createNode("camera", "Bare");
    ASSERT_TRUE(bare.parentTo(holder));
    // Makes the camera without lens or sensor the scene's camera, so the next bind reads it
    // instead of the fixture's.
    settings.input("camera") = bare;
    bind();
    expectSame(readingsOf(state), fresh);
    EXPECT_FALSE(gratingFilterNode(state));

    // Two ways to have no scene: a state that was never given one, and a state given a null
    // handle.
    ImageGenState unbound;
    expectSame(readingsOf(unbound), fresh);
    unbound.setScene(vessa_sdk::Scene(nullptr));
    expectSame(readingsOf(unbound), fresh);
    EXPECT_EQ(log, "");
}

TEST_F(CameraReaders, ResolutionRoundsHalvesAwayFromZero) {
    struct Case {
        math::Vec2d set;
        math::Vec2u want;
    };
    // Covers a half rounded up (499.5 to 500, 0.5 to 1), plain rounding (300.2 to 300, 1.49 to 1)
    // and both clamps: -7 to 0 and 1e12 to the largest uint32.
    const Case cases[] = {
        {{499.5, 300.2}, {500, 300}}, {{0.5, 1.49}, {1, 1}}, {{-7, 1e12}, {0, 4294967295u}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.set.x << " x " << c.set.y);
        camera.input("resolution") = c.set;
        bind();
        EXPECT_EQ(imageResolution(state), c.want);
    }
}

TEST_F(CameraReaders, ShapesAndBloomAmounts) {
    struct Case {
        const char* shape;
        ApertureShape want;
    };
    // The last two names match no shape, one by its capital letter and one by being empty, and
    // fall back to circular.
    for (const Case& c :
         {Case{"curved", ApertureShape::curved}, Case{"straight", ApertureShape::straight},
          Case{"circular", ApertureShape::circular}, Case{"Straight", ApertureShape::circular},
          Case{"", ApertureShape::circular}}) {
        lens.input("aperture").input("shape") = c.shape;
        bind();
        EXPECT_EQ(apertureShape(state), c.want) << c.shape;
    }
    struct Amounts {
        double uniform, vertical;
        float wantUniform, wantVertical;
    };
    // One row below both ranges, one inside and one above. The expected amounts are exact in
    // single precision, so plain equality is enough.
    for (const Amounts& a :
         {Amounts{-1, -1, 0, 0}, Amounts{3, 0.25, 3, 0.25}, Amounts{11, 2, 10, 1}}) {
        sensor.input("bloom").input("uniform") = a.uniform;
        sensor.input("bloom").input("vertical") = a.vertical;
        bind();
        EXPECT_EQ(bloomUniform(state), a.wantUniform) << a.uniform;
        EXPECT_EQ(bloomVertical(state), a.wantVertical) << a.vertical;
    }
}

// A value that is not a number, stored or computed by a connected node, reads as its input's
// default, with one warning naming the camera.
TEST_F(CameraReaders, ExposureValuesThatAreNotFiniteReadAsTheDefaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Computes 1 / 0, which gives infinity and raises the divide-by-zero flag: a non-finite value
    // that comes from a connection rather than from storage.
    vessa_sdk::Node divide = sdk.createNode("scalarOp", "Divide");
    divide.input("valueA") = 1.0;
    divide.input("valueB") = 0.0;
    divide.input("operation") = "divide";
    ASSERT_TRUE(divide.nodePrep());
    setExposure("manual", 4, 125, 12, 200);
    // Connected after setExposure stored 125, so reading 522.45 below shows that the connected
    // value was evaluated and rejected, and that the stored 125 did not replace it.
    ASSERT_TRUE(camera.input("shutter").connect(divide.output("outValue")));
    bind();
    // Cleared after binding and right before the read, so a flag found afterwards can only come
    // from the reader call.
    std::feclearexcept(FE_ALL_EXCEPT);
    log = qm::testing::consoleOutputOf([&] { EXPECT_FLOAT_EQ(cameraShutter(state), 522.45f); });
    // The division's exception flag does not reach the reader's caller.
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
    EXPECT_NE(log.find("Cam1"), std::string::npos) << log;
    EXPECT_NE(log.find("shutter"), std::string::npos) << log;
    // The first and last occurrence coincide, so the camera is named once: one warning for one
    // read.
    EXPECT_EQ(log.find("Cam1"), log.rfind("Cam1")) << log;

    // The connection is removed and a finite shutter stored again, as the "both" case at the end
    // computes with 125.
    camera.input("shutter").disconnect();
    camera.input("shutter") = 125.0;
    sensor.input("iso") = nan;
    // The mode is still "manual", so the ISO is the sensor's own input and its default of 100
    // shows directly.
    log = qm::testing::consoleOutputOf([&] { EXPECT_FLOAT_EQ(cameraIso(state), 100); });
    EXPECT_NE(log.find("Cam1"), std::string::npos) << log;

    camera.input("exposureMode") = "both";
    camera.input("ev") = std::numeric_limits<double>::infinity();
    // The infinite ev is replaced by its default of 14 before the formula runs: 100 * 4^2 * 125 /
    // 2^14 is about 12.207. The NaN still stored in "iso" plays no part, since "both" does not
    // read it.
    log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FLOAT_EQ(cameraIso(state), float(100 * 16 * 125 / std::exp2(14.0))); });
    EXPECT_NE(log.find("Cam1"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa
