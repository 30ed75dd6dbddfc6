// Builds a mesh from arbitrary bytes (its faces, as polygons or the older triangles, in one of
// several element types; one to four motion steps of points and normals of their own types and
// lengths) and runs the smoothNormals modifier on it in a mode the bytes choose. Any crash or
// sanitizer report is a bug; so is a node left alive once the scene has let go of the mesh.
//
// Layout: a mode byte, a shape byte (bit 0: older triangles; bit 1: indices kept small so that
// most faces are inside the points; bits 2-3: steps - 1), then blocks of a type byte, a length
// byte (in elements) and the elements' bytes: the faces, then the points and the normals of each
// step. A block cut short by the end of the input takes what is left.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "nodes/geometry/smooth_normals_modify.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace smooth_normals_fuzz {

namespace impl = qm::vessa_sdk::impl;
using qm::BufRef;
using qm::DataType;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    uint8_t next() { return take(1).empty() ? 0 : m_data[-1]; }
    std::vector<uint8_t> take(size_t count) {
        count = std::min(count, m_left);
        std::vector<uint8_t> taken(m_data, m_data + count);
        m_data += count;
        m_left -= count;
        return taken;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

constexpr const char* kModes[] = {
    "flat", "average", "angleWeighted", "areaWeighted", "angleAndAreaWeighted", "smooth"};
// Element types of the blocks: the usual ones and some that must be reinterpreted.
constexpr DataType kFaceTypes[] = {DataType::Vec4u, DataType::Vec3u, DataType::UInt32,
                                   DataType::Byte, DataType::Vec2d};
constexpr DataType kVectorTypes[] = {DataType::Pos3f, DataType::Vec3f, DataType::Float,
                                     DataType::Vec3d, DataType::Byte};

template <size_t N>
DataType pick(const DataType (&types)[N], uint8_t byte) {
    return types[byte % N];
}

// One block of `types` into `input`; with `smallIndices`, every 32-bit word is cut to 0..15.
void setBlock(Bytes& bytes, impl::Input* input, DataType type, bool smallIndices) {
    const uint64_t count = bytes.next();
    std::vector<uint8_t> block = bytes.take(count * qm::typeSize(type));
    if (smallIndices) {
        for (size_t k = 0; k + 4 <= block.size(); k += 4) {
            block[k] &= 15;
            block[k + 1] = block[k + 2] = block[k + 3] = 0;
        }
    }
    const uint64_t elements = block.size() / qm::typeSize(type);
    input->setBuffer(BufRef{block.data(), type, elements, 0, 0, false});
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::int64 nodes = vessa_fuzz::nodesBesideDefinitions({&scene()});
    Bytes bytes(data, size);
    auto* modifier = static_cast<impl::Node*>(scene().createNode("smoothNormals", "", ""));
    auto* mesh = static_cast<impl::Node*>(scene().createNode("mesh", "", ""));
    check(modifier && mesh);
    modifier->inputByName("mode")->set(kModes[bytes.next() % 6]);
    const uint8_t shape = bytes.next();
    const bool older = shape & 1, smallIndices = shape & 2;
    auto* faces = older ? static_cast<impl::Input*>(
                              mesh->createInput("triangles", qm::vessa_sdk::AttrType_Buffer))
                        : mesh->inputByName("polygons");
    setBlock(bytes, faces, pick(kFaceTypes, bytes.next()), smallIndices);
    impl::Input* steps = mesh->inputByName("steps");
    for (uint64_t s = 0; s <= ((shape >> 2) & 3u); ++s) {
        auto* step = static_cast<impl::Input*>(s < steps->inputCount() ? steps->input(s)
                                                                       : steps->appendElement());
        for (const char* member : {"points", "normals"})
            setBlock(bytes, static_cast<impl::Input*>(step->input(member)),
                     pick(kVectorTypes, bytes.next()), false);
    }
    qm::vessa_sdk::interfaces::ModifyFlags flags;
    smoothNormalsModify(modifier, &flags, mesh);
    check((flags.bits & ~qm::vessa_sdk::nodes::kNormalsModified) == 0);
    vessa_fuzz::emptyScene(scene());
    check(vessa_fuzz::nodesBesideDefinitions({&scene()}) == nodes);
    return 0;
}

}  // namespace smooth_normals_fuzz

VESSA_FUZZ_TARGET(smooth_normals_fuzz, smooth_normals_fuzz::initialize, smooth_normals_fuzz::run);
