// Puts arbitrary bytes at a beauty pass's two sample-image paths, then prepares a resume and
// tidies the files as a solver does when it goes away. Any crash or sanitizer report is a bug;
// so is a file whose header does not read as a sample-image file being moved or removed.
//
// The sample image is the library's own, sized for a 3 x 2 camera, so files of that size load.
//
// Input: two bytes giving the length of the main file (little-endian, cut to what follows),
// the main file's bytes, then the temporary file's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/solver/solver_old.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/files/vsi_header.h"

namespace vsi_resume_fuzz {

namespace {

constexpr qm::uint64 kSceneHash = 77;

// The library's own sample-image object: a solver that can resume but never renders.
class ResumingSolver final : public qm::vessa::SolverOld {
public:
    using SolverOld::SolverOld;
    bool supportsVsi() const override { return true; }
    bool setOptionHook(const qm::vessa::SolverOption&) override { return false; }
    void setThreadCount(qm::uint32) override {}
    void start() override {}
};

// The camera of a 3 x 2 render, so that a file of that size is loaded into the real image.
struct SmallCamera final : qm::vessa::CameraView, qm::vessa::Sensor {
    qm::math::Vec2u resolution() const override { return {3, 2}; }
    qm::math::RegionT<unsigned> renderRegion() const override {
        return {qm::math::Vec2u(3, 2), qm::math::Vec2u(0, 0)};
    }
    qm::vessa::Sensor& sensor() override { return *this; }
    float sensorSharpness() const override { return 50; }
    qm::vessa_sdk::Node sensorNode() const override { return qm::vessa_sdk::Node(); }
};

struct Pass {
    qm::vessa_sdk::Scene scene;
    qm::vessa_sdk::Node beauty;
    std::string main, temp;

    Pass() : scene(&vessa_fuzz::runScene<0>()) {
        qm::vessa_sdk::Node settings = scene.settings(true);
        beauty = scene.createNode("beautyPass", "Beauty");
        settings.input("beautyPass") = beauty;
        settings.input("outputDir") = vessa_fuzz::workFolder().c_str();
        settings.input("outputName") = "resume";
        main = scene.vsiPath(beauty).buf();
        temp = scene.vsiTempPath(beauty).buf();
    }
};

const Pass& pass() {
    static const Pass* made = new Pass;
    return *made;
}

std::string bytesAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the file at `path` reads as a sample-image file.
bool reads(const std::string& path) {
    qm::vessa_sdk::impl::VsiHeader header;
    return header.read(qm::String(path.c_str()), nullptr);
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    pass();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const Pass& p = pass();
    std::error_code ignored;
    for (const std::string& path : {p.main, p.temp, p.main + ".bak"})
        std::filesystem::remove(path, ignored);
    if (size < 2) return 0;
    const size_t mainSize = std::min<size_t>(size - 2, data[0] | size_t(data[1]) << 8);
    vessa_fuzz::writeInput(p.main, data + 2, mainSize);
    vessa_fuzz::writeInput(p.temp, data + 2 + mainSize, size - 2 - mainSize);
    const std::string mainBytes = bytesAt(p.main), tempBytes = bytesAt(p.temp);
    const bool mainReads = reads(p.main), tempReads = reads(p.temp);

    SmallCamera camera;
    ResumingSolver solver(p.beauty);
    solver.scene = p.scene;
    solver.camera = &camera;
    solver.prepareResume(kSceneHash);
    solver.finalizeVsiFiles();

    // What does not read stays where it was, as it was.
    if (!mainReads) vessa_fuzz::check(bytesAt(p.main) == mainBytes);
    if (!tempReads) vessa_fuzz::check(bytesAt(p.temp) == tempBytes);
    if (!mainReads) vessa_fuzz::check(!std::filesystem::exists(p.main + ".bak"));
    return 0;
}

}  // namespace vsi_resume_fuzz

VESSA_FUZZ_TARGET(vsi_resume_fuzz, vsi_resume_fuzz::initialize, vsi_resume_fuzz::run);
