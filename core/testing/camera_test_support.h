// Cameras on a film set by hand, and an input of a fixed value, for the tests and benchmarks of
// the cameras and the path evaluation context.
#pragma once

#include "core/camera/camera_thin_lens.h"
#include "core/geometry/sensor_updater.h"
#include "sdk/api/input_handle.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa::testing {

// The film record as the image pipeline would leave it: W x H scene units read into
// width x height pixels, no region.
inline void setFilm(Sensor& sensor, float w, float h, uint32 width, uint32 height) {
    sensor.filmSize = float2(w, h);
    sensor.resolution = math::Vec2u(width, height);
    sensor.mapRaster();
    sensor.renderWholeRaster();
}

// The image pipeline's sensor update as a double: the film is the sensor node's size (given in
// millimetres) read into the camera's resolution, without a region; tone mapping reads nothing.
inline SensorUpdater filmFromNodes() {
    SensorUpdater updater;
    updater.update = [](Sensor& sensor, vessa_sdk::Node camera, bool, bool) {
        const vessa_sdk::Node sensorNode = camera["sensor"].asNode();
        if (!sensorNode) return false;
        const math::Vec2d size = sensorNode["size"].asVec2();
        const math::Vec2d resolution = camera["resolution"].asVec2();
        setFilm(sensor, float(size.x * 0.001), float(size.y * 0.001), uint32(resolution.x),
                uint32(resolution.y));
        return true;
    };
    updater.readTonemapping = [](Sensor&, vessa_sdk::Node) {};
    return updater;
}

// An input holding one value for every read, optionally connected; it keeps the context of its
// last real-valued evaluation.
class ValueInput : public vessa_sdk::testing::InputDouble {
public:
    explicit ValueInput(double value, vessa_sdk::interfaces::IOutput* output = nullptr)
        : m_value(value), m_output(output) {}
    vessa_sdk::interfaces::IOutput* output() const override { return m_output; }
    bool asReal(double& out, bool, vessa_sdk::EvalCtx* ctx) const override {
        lastContext = ctx;
        out = m_value;
        return true;
    }
    bool asVec3(math::Vec3& out, bool, vessa_sdk::EvalCtx*) const override {
        out = math::Vec3(m_value, 2 * m_value, 3 * m_value);
        return true;
    }
    bool asRgba(math::Rgba& out, bool, vessa_sdk::EvalCtx*) const override {
        out = math::Rgba(m_value, 0.5, 0.25, 0.125);
        return true;
    }
    mutable vessa_sdk::EvalCtx* lastContext = nullptr;

private:
    double m_value;
    vessa_sdk::interfaces::IOutput* m_output;
};

inline vessa_sdk::Input valueInput(double value, vessa_sdk::interfaces::IOutput* output = nullptr) {
    return vessa_sdk::Input(new vessa_sdk::testing::Counted<ValueInput>(nullptr, value, output));
}

}  // namespace qm::vessa::testing
