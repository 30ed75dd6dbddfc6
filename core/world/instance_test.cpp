/*
 * Checks the data an instance derives from its transform, path, surface and part materials, with
 * no ray-tracing scene involved. The fixture builds instances over one shared box surface; tests
 * change that surface first, then read the derived forms back from the instance. Most cases run
 * through tables whose rows carry a name that is printed on failure. Inverses are compared with
 * numpy in a separate Python process, fed through a binary file. Small path doubles stand in for
 * the node model, which stores matrices transposed compared with the instance.
 */
#include "core/world/instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/testing/oracle_test_support.h"
#include "core/testing/surface_test_support.h"
#include "sdk/api/path_handle.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa {
namespace {

using testing::BoxSurface;
using testing::PlainMaterial;
using testing::SunEmitter;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Row-major 4x4 with the translation in the last column.
math::Mat4d placed(double sx, double sy, double sz, double tx = 0, double ty = 0, double tz = 0) {
    // Values go in row by row, so the scales land in m[0], m[5] and m[10] and the translation in
    // m[3], m[7] and m[11].
    return math::Mat4d(sx, 0, 0, tx, 0, sy, 0, ty, 0, 0, sz, tz, 0, 0, 0, 1);
}

// A path whose transform (as the node model gives it: translation in the last row) is fixed.
class FixedPath : public vessa_sdk::testing::PathDouble {
public:
    explicit FixedPath(const math::Mat4& transform) : m_transform(transform) {}
    String path() const override { return "world|xform|leaf"; }
    // Time and the second argument are ignored, so the 0.5 used further down has no influence on
    // the result.
    math::Mat4 transform(double, uint64) const override { return m_transform; }

private:
    math::Mat4 m_transform;
};

vessa_sdk::Path fixedPath(const math::Mat4& transform) {
    return vessa_sdk::Path(new vessa_sdk::testing::Counted<FixedPath>(nullptr, transform));
}

struct InstanceFixture : ::testing::Test {
    // Index 10 and key 7 differ on purpose of telling them apart in the checks. A null material
    // selects the fixture's fallback. The instance points at the fixture's surface, so changes to
    // that surface reach it.
    std::unique_ptr<Instance> make(const math::Mat4d& transform, Material* material = nullptr,
                                   const PartMaterialMap& parts = {}) {
        return std::make_unique<Instance>(10, vessa_sdk::Path(), 7, &surface, transform,
                                          material ? material : &fallback, parts, 0);
    }

    BoxSurface surface;
    PlainMaterial fallback;
};

TEST_F(InstanceFixture, IsAlignedAndStartsAssigned) {
    const auto instance = make(placed(1, 1, 1));
    // Tested on a heap object, since that is where an over-aligned type depends on the allocation
    // honouring its alignment.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(instance.get()) % 32, 0u);
    EXPECT_TRUE(instance->assigned);
    EXPECT_EQ(instance->index, 10u);
    EXPECT_EQ(instance->key, 7u);
    EXPECT_EQ(instance->elementIndex, -1);
    EXPECT_EQ(instance->embreeGeometryId, -1);
    EXPECT_EQ(instance->lightRecord, nullptr);
    EXPECT_EQ(instance->displayColor, math::RgbaT<float>(0, 0, 0, 1));
}

TEST_F(InstanceFixture, DerivedFormsTable) {
    struct Case {
        const char* name;
        math::Mat4d transform;
        float meanScale;
        math::Vec3f axisScale, planeNormal;
    };
    // The mean is arithmetic: (1 + 2 + 3) / 3 = 2, where a cube root of the volume would give
    // about 1.82. Axis scales are lengths and stay positive under mirroring; the mirror shows in
    // planeNormal, the local z axis in the world at unit length. Under the rotation that axis is
    // the third column, (0, -1, 0).
    const Case cases[] = {
        {"identity", placed(1, 1, 1), 1, {1, 1, 1}, {0, 0, 1}},
        {"uniform 2", placed(2, 2, 2, 4, 5, 6), 2, {2, 2, 2}, {0, 0, 1}},
        {"scale 1, 2, 3: the mean", placed(1, 2, 3), 2, {1, 2, 3}, {0, 0, 1}},
        {"z mirrored", placed(1, 1, -1), 1, {1, 1, 1}, {0, 0, -1}},
        {"rotated about x by 90 degrees",
         math::Mat4d(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1),
         1,
         {1, 1, 1},
         {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const auto instance = make(c.transform);
        EXPECT_FLOAT_EQ(instance->meanScale, c.meanScale) << c.name;
        EXPECT_FLOAT_EQ(instance->axisScale.x, c.axisScale.x) << c.name;
        EXPECT_FLOAT_EQ(instance->axisScale.y, c.axisScale.y) << c.name;
        EXPECT_FLOAT_EQ(instance->axisScale.z, c.axisScale.z) << c.name;
        EXPECT_NEAR(instance->planeNormal.x, c.planeNormal.x, 1e-6) << c.name;
        EXPECT_NEAR(instance->planeNormal.y, c.planeNormal.y, 1e-6) << c.name;
        EXPECT_NEAR(instance->planeNormal.z, c.planeNormal.z, 1e-6) << c.name;
        EXPECT_EQ(instance->baseTransform, c.transform) << c.name;
        EXPECT_EQ(instance->pathTransform, math::Mat4d::transpose(instance->transform)) << c.name;
        // Exact comparison: the float matrices must be the rounded double ones. Inverting the
        // float transform instead would differ in the last digits.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(instance->transformF.m[i], float(instance->transform.m[i])) << c.name;
            EXPECT_EQ(instance->inverseF.m[i], float(instance->inverse.m[i])) << c.name;
        }
    }
}

TEST_F(InstanceFixture, FlatAxisBecomesASliverWithAFiniteInverse) {
    // Entries 0 and -1e-12 on the diagonal are both replaced by 1e-9, whose inverse is 1e9.
    // Without the replacement the zero scale would make the matrix singular and the inverse
    // infinite or NaN.
    const auto instance = make(placed(1, 0, -1e-12));
    EXPECT_EQ(instance->transform.m[5], 1e-9);
    EXPECT_EQ(instance->transform.m[10], 1e-9);  // a tiny negative entry becomes positive too
    // The base keeps the value that was passed in; the replacement is applied to the working
    // transform.
    EXPECT_EQ(instance->baseTransform.m[5], 0.0);
    for (double v : instance->inverse.m) EXPECT_TRUE(std::isfinite(v));
    EXPECT_DOUBLE_EQ(instance->inverse.m[5], 1e9);
    EXPECT_EQ(instance->pathTransform, math::Mat4d::transpose(instance->transform));
}

TEST_F(InstanceFixture, SetTransformKeepsBaseUnlessAsked) {
    const auto instance = make(placed(1, 1, 1));
    // The flag decides whether the base is replaced too. The derived forms are recomputed even
    // when it is false.
    instance->setTransform(placed(3, 3, 3), false);
    EXPECT_EQ(instance->baseTransform, placed(1, 1, 1));
    EXPECT_FLOAT_EQ(instance->meanScale, 3);
    // What a hit's evaluation context takes follows the new transform.
    EXPECT_EQ(instance->pathTransform, math::Mat4d::transpose(placed(3, 3, 3)));
}

// Small, mirrored and general transforms invert as numpy inverts them.
TEST_F(InstanceFixture, InversesMatchNumpy) {
    const double c = std::cos(0.3), s = std::sin(0.3);
    // The first matrix has a determinant of 1e-18, so an inverse that takes small determinants for
    // singular fails here. The last has a bottom row other than 0, 0, 0, 1, which rules out a
    // shortcut for affine matrices.
    const math::Mat4d matrices[] = {
        placed(1e-6, 1e-6, 1e-6, 1, 2, 3),
        placed(-1e-6, 1e-6, 1e-6, 1e-3, 0, 0),
        placed(2e-5, 3e-5, -4e-5),
        math::Mat4d(c * 2, -s * 2, 0, 10, s * 3, c * 3, 0, -4, 0, 0, 0.5, 7, 0, 0, 0, 1),
        math::Mat4d(1, 2, 3, 4, 0, 5, 6, 7, 0, 0, 8, 9, 1, 0.5, 0.25, 2),
    };
    qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "inverses.bin");
    for (const math::Mat4d& m : matrices) {
        const auto instance = make(m);
        // The instance's own transform is written, not m, so numpy inverts exactly the matrix that
        // the stored inverse belongs to.
        out.put(instance->transform).put(instance->inverse);
    }
    // The file must be closed, with its data flushed, before the other process reads it.
    ASSERT_TRUE(out.close());
    // Reads pairs of 4x4 little-endian doubles. The error limit is relative to the largest entry
    // of the expected inverse, because those entries reach about 1e6 for the smallest scales. The
    // exit code is 0 when no pair is off.
    const char* script = R"(
import sys
import numpy as np
data = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 2, 4, 4)
bad = 0
for m, inverse in data:
    expected = np.linalg.inv(m)
    if np.max(np.abs(inverse - expected)) > 1e-9 * np.max(np.abs(expected)):
        print(m, inverse, expected)
        bad += 1
sys.exit(1 if bad else 0)
)";
    EXPECT_EQ(qm::testing::runPython(folder, script, folder / "inverses.bin"), 0);
}

TEST_F(InstanceFixture, PartTables) {
    PlainMaterial a, b;
    struct Case {
        const char* name;
        PartMaterialMap parts;
        // A null entry stands for the material that the map visits last, which is known at run
        // time.
        std::vector<Material*> table;
    };
    // The table reaches to the highest valid part listed, not to the surface's part count: parts 0
    // and 2 give three entries, parts 0 and 1 give two. Gaps such as part 1 in the first row are
    // filled with the fallback.
    const Case cases[] = {
        {"A on 0 and 2", {{&a, {0, 2}}}, {&a, &fallback, &a}},
        {"empty map: no table", {}, {}},
        {"A and B on the same part", {{&a, {1}}, {&b, {1, 0}}}, {&b, nullptr}},
        // Parts past the surface's are dropped instead of sizing the table.
        {"A past the last part", {{&a, {2, 4000000000u}}}, {&fallback, &fallback, &a}},
    };
    // Where two materials list one part, the one the map visits last wins; which that is
    // depends on the map's order for these two addresses, so the test asks the map.
    Material* lastOnPartOne = nullptr;
    cases[2].parts.forEach([&](const PartMaterialMap::Entry& entry) { lastOnPartOne = entry.key; });
    // Parts 0 to 2 exist, so 4000000000 is out of range. Set before the instances are made,
    // because the tables are built in their constructor.
    surface.primitives = 3;
    for (const Case& c : cases) {
        // The counter sits on the shared surface and would otherwise add up over the rows.
        surface.expansions = 0;
        const auto instance = make(placed(1, 1, 1), nullptr, c.parts);
        ASSERT_EQ(instance->partMaterials.size(), c.table.size()) << c.name;
        for (size_t i = 0; i < c.table.size(); ++i) {
            Material* expected = c.table[i] ? c.table[i] : lastOnPartOne;
            EXPECT_EQ(instance->partMaterials.data()[i], expected) << c.name << " " << i;
        }
        // A table is offered to the surface for widening once; with an empty map there is nothing
        // to widen.
        EXPECT_EQ(surface.expansions, c.table.empty() ? 0 : 1) << c.name;
    }
}

TEST_F(InstanceFixture, UpdateTransformReadsThePathTransposed) {
    PlainMaterial plain;
    SunEmitter sun(true), lamp(false);
    // The node model's form: translation (4, 5, 6) in the last row.
    const math::Mat4 modelForm(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 5, 6, 1);
    struct Case {
        const char* name;
        Material* material;
        bool updated;
    };
    // The second and third rows differ in the emitter's flag alone, which shows that emitting
    // light is not by itself a reason to refuse the update.
    const Case cases[] = {
        {"plain material", &plain, true},
        {"sun: keeps its placement", &sun, false},
        {"other emitter on a plain node", &lamp, true},
    };
    for (const Case& c : cases) {
        const auto instance = make(placed(1, 1, 1), c.material);
        instance->setPath(fixedPath(modelForm));
        EXPECT_EQ(instance->updateTransform(0.5), c.updated) << c.name;
        // An update replaces the base as well, while a refusal returns false and leaves both
        // matrices as built. Transposing moves (4, 5, 6) from the last row to the last column.
        const math::Mat4d expected = c.updated ? placed(2, 2, 2, 4, 5, 6) : placed(1, 1, 1);
        EXPECT_EQ(instance->transform, expected) << c.name;
        EXPECT_EQ(instance->baseTransform, expected) << c.name;
    }
}

// A path of a leaf under one transform node, which the test holds.
class PathUnder : public vessa_sdk::testing::PathDouble {
public:
    // Holds a bare pointer without taking a reference, so the test's handles must outlive the
    // path.
    explicit PathUnder(vessa_sdk::interfaces::INode* xform) : m_xform(xform) {}
    vessa_sdk::interfaces::INode* parent(uint64 index) const override {
        return index == 0 ? m_xform : nullptr;
    }

private:
    vessa_sdk::interfaces::INode* m_xform;
};

TEST_F(InstanceFixture, ParentXformFollowsThePath) {
    using Node = vessa_sdk::testing::Counted<vessa_sdk::testing::NodeDouble>;
    RefersTo<vessa_sdk::interfaces::INode> first(new Node()), second(new Node());
    const auto under = [](RefersTo<vessa_sdk::interfaces::INode>& xform) {
        return vessa_sdk::Path(new vessa_sdk::testing::Counted<PathUnder>(nullptr, xform.impl()));
    };
    Instance instance(0, under(first), 1, &surface, placed(1, 1, 1), &fallback, {}, 0);
    EXPECT_EQ(instance.parentXform(), first.impl());
    // The parent has to be looked up again with each new path, and an empty path must clear it, or
    // the instance would go on naming the previous node.
    instance.setPath(under(second));
    EXPECT_EQ(instance.parentXform(), second.impl());
    instance.setPath(vessa_sdk::Path());
    EXPECT_EQ(instance.parentXform(), nullptr);
}

TEST_F(InstanceFixture, BoundsTable) {
    struct Case {
        const char* name;
        math::Aabbf local;
        math::Mat4d transform;
        math::Aabbf world;
    };
    // In the second row x runs from -1 * 2 + 10 = 8 to 1 * 2 + 10 = 12. The mirrored z turns -1..3
    // into 1..-3, so the ends must be swapped to give -3..1. A default box is a point at the
    // origin and does move, whereas a box with max below min is empty and must not.
    const Case cases[] = {
        {"zero box: the point at the translation",
         {},
         placed(2, 2, 2, 1, 2, 3),
         {{1, 2, 3}, {1, 2, 3}}},
        {"scaled and moved",
         {{-1, -1, -1}, {1, 2, 3}},
         placed(2, 1, -1, 10, 0, 0),
         {{8, -1, -3}, {12, 2, 1}}},
        {"empty box stays as it is",
         {{1, 1, 1}, {0, 0, 0}},
         placed(5, 5, 5, 9, 9, 9),
         {{1, 1, 1}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        surface.bounds = c.local;
        const auto instance = make(c.transform);
        EXPECT_EQ(instance->bounds(), c.world) << c.name;
    }
}

// A transform with a NaN or an infinity would poison the world box: such an instance is empty.
TEST_F(InstanceFixture, NonFiniteTransformGivesAnEmptyBox) {
    surface.bounds = math::Aabbf({-1, -1, -1}, {1, 1, 1});
    for (double bad : {kNaN, std::numeric_limits<double>::infinity()}) {
        const auto instance = make(placed(1, bad, 1));
        EXPECT_FALSE(instance->finiteTransform());
        const math::Aabbf box = instance->bounds();
        // Empty means max below min, the same form that the last row of the bounds table uses.
        EXPECT_LT(box.max.x, box.min.x);
        // A valid transform brings the box back, so the non-finite state must not stick to the
        // instance.
        instance->setTransform(placed(1, 1, 1), true);
        EXPECT_TRUE(instance->finiteTransform());
        EXPECT_EQ(instance->bounds(), surface.bounds);
    }
}

}  // namespace
}  // namespace qm::vessa
