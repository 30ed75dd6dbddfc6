// The records against the built-in definitions: each record whose type the definitions hold is
// bound by Init, prepared and freed on a node created from them, so that a binding name or type
// drifting from the definitions fails here. The node families add their records to the table.
#include <gmock/gmock.h>

#include <string>

#include "nodes/framework/colour_records.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/material_records.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/framework/texture_records.h"
#include "nodes/framework/utility_records.h"
#include "nodes/framework/uv_records.h"
#include "nodes/testing/core_defs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// A record type's steps, and a type of the definitions to create a node of.
struct RecordRow {
    // Only a label for messages; what gets bound is decided by the function pointers below.
    const char* record;
    const char* type;
    // The steps share one slot and run in this order: Init fills it, Prep works on the record in
    // it, Free empties it.
    NodeInitFn init;
    NodePrepFn prep;
    NodeFreeFn free;
};

// `record` repeats the template argument by hand, since the pointers carry no name of it; a wrong
// label would change only the text of a failure.
template <class Record>
RecordRow row(const char* record, const char* type) {
    return {record, type, &nodes::initNodeInfo<Record>, &nodes::getNodeInfo<Record>,
            &nodes::freeNodeInfo<Record>};
}

// A record whose type's Init gives it the names of its bindings.
RecordRow namedRow(const char* type, NodeInitFn init) {
    // `init` is passed in because this record is constructed with the names of its bindings, as
    // the two strings given to it in EveryRecordIsMadeAndFreed show. Prep and Free take no names,
    // so the generic ones serve.
    return {"BasicMaterialInfo", type, init, &nodes::getNodeInfo<nodes::BasicMaterialInfo>,
            &nodes::freeNodeInfo<nodes::BasicMaterialInfo>};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecordRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const RecordRow& row, std::ostream* out) {
    *out << row.record << " on " << row.type;
}

// Rows may share a type or a record: `checker` is bound as TextureInfo, Texture3dInfo and
// CheckerInfo, and SmartInfo is bound on both `principled` and `uber`. A record whose type the
// definitions do not hold gets no row, as there is no node to bind it to; the checkEach lists
// below take it instead.
const RecordRow kRecords[] = {
    row<nodes::TextureInfo>("TextureInfo", "texture"),
    row<nodes::Texture3dInfo>("Texture3dInfo", "texture3d"),
    row<nodes::TextureInfo>("TextureInfo", "checker"),
    row<nodes::Texture3dInfo>("Texture3dInfo", "checker"),
    row<nodes::DirInfo>("DirInfo", "dir"),
    row<nodes::StringInfo>("StringInfo", "string"),
    row<nodes::NumberInfo>("NumberInfo", "number"),
    row<nodes::PercentInfo>("PercentInfo", "percent"),
    row<nodes::ScalarOpInfo>("ScalarOpInfo", "scalarOp"),
    row<nodes::VectorOpInfo>("VectorOpInfo", "vectorOp"),
    row<nodes::CompareInfo>("CompareInfo", "compare"),
    row<nodes::ScalarToVectorInfo>("ScalarToVectorInfo", "scalarToVector"),
    row<nodes::VectorToScalarInfo>("VectorToScalarInfo", "vectorToScalar"),
    row<nodes::RandomNumberInfo>("RandomNumberInfo", "randomNumber"),
    row<nodes::DecimalTimeInfo>("DecimalTimeInfo", "decimalTime"),
    row<nodes::ImpactInfoInfo>("ImpactInfoInfo", "impactInfo"),
    row<nodes::PathInfo>("PathInfo", "inputPath"),
    row<nodes::LocationInfo>("LocationInfo", "location"),
    row<nodes::SolarContextInfo>("SolarContextInfo", "sun"),
    row<nodes::SmartInfo>("SmartInfo", "principled"),
    row<nodes::SmartInfo>("SmartInfo", "uber"),
    row<nodes::PbrInfo>("PbrInfo", "pbr"),
    row<nodes::FileTextureInfo>("FileTextureInfo", "fileTexture"),
    row<nodes::BitmapTextureInfo>("BitmapTextureInfo", "bitmapTexture"),
    row<nodes::BumpMapInfo>("BumpMapInfo", "bumpMap"),
    row<nodes::NormalMapInfo>("NormalMapInfo", "normalMap"),
    row<nodes::DisplacementMapInfo>("DisplacementMapInfo", "displacementMap"),
    row<nodes::ThicknessMapInfo>("ThicknessMapInfo", "thicknessMap"),
    row<nodes::CheckerInfo>("CheckerInfo", "checker"),
    row<nodes::GridInfo>("GridInfo", "grid"),
    row<nodes::NoiseInfo>("NoiseInfo", "noise"),
    row<nodes::TextureInfo>("TextureInfo", "randomColor"),
    row<nodes::TriplanarInfo>("TriplanarInfo", "triplanar"),
    row<nodes::ScratchesInfo>("ScratchesInfo", "scratches"),
    row<nodes::FlakesInfo>("FlakesInfo", "flakes"),
    row<nodes::ColorInfo>("ColorInfo", "color"),
    row<nodes::ColorRampInfo>("ColorRampInfo", "colorRamp"),
    row<nodes::ColorBlendInfo>("ColorBlendInfo", "colorBlend"),
    row<nodes::RgbXformInfo>("RgbXformInfo", "rgbXform"),
    row<nodes::InvertInfo>("InvertInfo", "invert"),
    row<nodes::VoronoiInfo>("VoronoiInfo", "voronoi"),
    row<nodes::TexformInfo>("TexformInfo", "texform"),
    row<nodes::PlacementTexformInfo>("PlacementTexformInfo", "placementTexform"),
    row<nodes::NamedUVInfo>("NamedUVInfo", "namedUV"),
    row<nodes::DefaultUVsInfo>("DefaultUVsInfo", "defaultUVs"),
    row<nodes::ComplexIorInfo>("ComplexIorInfo", "complexIor"),
    namedRow("ceramic", nodes::initCeramicInfo),
    namedRow("glass", nodes::initGlassInfo),
    namedRow("plastic", nodes::initPlasticInfo),
    namedRow("urethane", nodes::initUrethaneInfo),
    row<nodes::MetalInfo>("MetalInfo", "metal"),
    row<nodes::WaterInfo>("WaterInfo", "water"),
    row<nodes::PolypropyleneInfo>("PolypropyleneInfo", "polypropylene"),
};

class Records : public CoreDefsFixture, public ::testing::WithParamInterface<RecordRow> {};

// Takes one row through the life of a node. Free is handed the node as well as the slot, so it has
// to run before removeNode.
TEST_P(Records, BindToANodeOfTheDefinitions) {
    const RecordRow& row = GetParam();
    interfaces::INode* node = scene().createNode(row.type, String(), String());
    // Stops the row at once, as the steps below all need a node.
    ASSERT_NE(node, nullptr);
    void* slot = nullptr;
    // Both start false and Prep runs only after a successful Init, so a failed Init leaves
    // `prepared` false too and both expectations report it with the log.
    bool initialised = false;
    bool prepared = false;
    // The results are only stored inside the lambda and checked after it, when the captured text
    // is at hand for the messages.
    const std::string log = qm::testing::consoleOutputOf([&] {
        initialised = row.init(node, &slot);
        prepared = initialised && row.prep(node, slot);
    });
    EXPECT_TRUE(initialised) << log;
    EXPECT_TRUE(prepared) << log;
    // A step that returns true but writes to the console still fails the row.
    EXPECT_EQ(log, "");
    EXPECT_TRUE(row.free(node, &slot));
    EXPECT_EQ(slot, nullptr);
    scene().removeNode(node);
}

// Instances are numbered from 0 in table order, so inserting a row renumbers those after it; the
// printed row tells which one failed.
INSTANTIATE_TEST_SUITE_P(BuiltInDefinitions, Records, ::testing::ValuesIn(kRecords));

// Every record is made zero-filled and constructed: bindings unbound and constant, state at its
// value after construction; Free releases it. The steps of each are instantiated here, also for
// the records whose types the definitions do not hold yet.
template <class Record, class... Args>
Record* madeAndChecked(const Args&... args) {
    // Taking the address is enough to instantiate a step without calling it, and the cast to void
    // keeps the unused result from raising a warning. `Args` belongs to Init because the
    // constructor arguments pass through it.
    static_cast<void>(&nodes::initNodeInfo<Record, Args...>);
    static_cast<void>(&nodes::getNodeInfo<Record>);
    // The caller owns the record and has to hand it to release().
    Record* record = nodes::makeRecord<Record>(args...);
    const auto named = [](const auto& binding) { EXPECT_FALSE(binding.name.isEmpty()); };
    // bindings() gives a tuple of references, so the fold visits the record's own bindings, and
    // one left without a name fails here.
    std::apply([&](const auto&... binding) { (named(binding), ...); }, record->bindings());
    return record;
}

// `Record` has to be the type the record was made as: the slot is a void pointer, so Free knows
// the type from the template argument alone. The caller's pointer dangles afterwards, since only
// the local slot is set to null.
template <class Record>
void release(Record* record) {
    void* slot = record;
    // No node exists for these records, so Free has to manage with the slot alone.
    EXPECT_TRUE(nodes::freeNodeInfo<Record>(nullptr, &slot));
    EXPECT_EQ(slot, nullptr);
}

// The comma fold runs from left to right and frees each record before the next one is made. It
// passes no constructor arguments, so a record that needs some is checked apart.
template <class... Records>
void checkEach() {
    (release(madeAndChecked<Records>()), ...);
}

TEST(RecordConstruction, EveryRecordIsMadeAndFreed) {
    // ReferenceInfo, QuickMaterialInfo and RefMaterialInfo have no row in kRecords, so this list
    // is what instantiates their generic steps.
    checkEach<nodes::TextureInfo, nodes::StringInfo, nodes::DirInfo, nodes::PathInfo,
              nodes::NumberInfo, nodes::PercentInfo, nodes::CompareInfo, nodes::ScalarOpInfo,
              nodes::VectorOpInfo, nodes::ScalarToVectorInfo, nodes::DecimalTimeInfo,
              nodes::ImpactInfoInfo, nodes::LocationInfo, nodes::SolarContextInfo,
              nodes::ReferenceInfo, nodes::SmartInfo, nodes::MetalInfo, nodes::PolypropyleneInfo,
              nodes::WaterInfo, nodes::QuickMaterialInfo, nodes::RefMaterialInfo>();
    release(madeAndChecked<nodes::BasicMaterialInfo>(String("first"), String("second")));
}

// GratingFilterInfo, SpdInfo, SpectrumInfo and TemperatureInfo are the ones here without a row in
// kRecords.
TEST(RecordConstruction, TextureColourUVAndSpectralRecordsAreMadeAndFreed) {
    checkEach<nodes::FileTextureInfo, nodes::BitmapTextureInfo, nodes::BumpMapInfo,
              nodes::NormalMapInfo, nodes::DisplacementMapInfo, nodes::CheckerInfo, nodes::GridInfo,
              nodes::NoiseInfo, nodes::ThicknessMapInfo, nodes::TriplanarInfo, nodes::ScratchesInfo,
              nodes::FlakesInfo, nodes::VoronoiInfo, nodes::ColorInfo, nodes::ColorBlendInfo,
              nodes::ColorRampInfo, nodes::RgbXformInfo, nodes::InvertInfo, nodes::TexformInfo,
              nodes::PlacementTexformInfo, nodes::NamedUVInfo, nodes::DefaultUVsInfo,
              nodes::GratingFilterInfo, nodes::ComplexIorInfo, nodes::SpdInfo, nodes::SpectrumInfo,
              nodes::TemperatureInfo>();
}

// A value such as the aspect of 1.0 shows that the constructor ran: zero-filled memory alone would
// give 0. Four of the records here are in neither checkEach list, so their construction is checked
// only in this test.
TEST(RecordConstruction, StateStartsAtItsValueAfterConstruction) {
    auto* texture = madeAndChecked<nodes::Texture3dInfo>();
    EXPECT_EQ(texture->aspect, 1.0);
    EXPECT_EQ(texture->resolution, math::Vec2(0.0, 0.0));
    EXPECT_TRUE(texture->uvCoord.constant);
    EXPECT_EQ(texture->uvCoord.input, nullptr);
    release(texture);
    auto* vectors = madeAndChecked<nodes::VectorToScalarInfo>();
    EXPECT_EQ(vectors->source, 2);
    release(vectors);
    auto* random = madeAndChecked<nodes::RandomNumberInfo>();
    EXPECT_EQ(random->drawCount.load(), 0u);
    release(random);
    auto* pbr = madeAndChecked<nodes::PbrInfo>();
    EXPECT_EQ(pbr->textureSet, nullptr);
    release(pbr);
    auto* reference = madeAndChecked<nodes::ReferenceInfo>();
    EXPECT_EQ(reference->stamps.size(), 0u);
    release(reference);
}

TEST(RecordConstruction, TextureAndSpectralStateAfterConstruction) {
    auto* flakes = madeAndChecked<nodes::FlakesInfo>();
    EXPECT_EQ(flakes->is3d, 1);
    release(flakes);
    auto* rgb = madeAndChecked<nodes::RgbXformInfo>();
    // The sixteen numbers are the 4 x 4 identity, which reads the same by rows and by columns, so
    // this says nothing about the storage order of Mat4.
    EXPECT_EQ(rgb->matrix, math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_TRUE(rgb->perEval);
    release(rgb);
    auto* bump = madeAndChecked<nodes::BumpMapInfo>();
    EXPECT_EQ(bump->uvScale, math::Vec2(1.0, 1.0));
    EXPECT_EQ(bump->sceneScale, 1.0);
    EXPECT_EQ(bump->image.gamma, 2.2);
    EXPECT_FALSE(bump->imageSpec.hasFormat);
    release(bump);
    auto* spd = madeAndChecked<nodes::SpdInfo>();
    EXPECT_EQ(spd->displayColor, math::Rgba(1.0, 1.0, 0.0, 1.0));
    release(spd);
    auto* complexIor = madeAndChecked<nodes::ComplexIorInfo>();
    EXPECT_EQ(complexIor->meanIor, 1.5);
    EXPECT_TRUE(complexIor->iorN.empty());
    EXPECT_FALSE(complexIor->transmission.valid);
    release(complexIor);
    auto* filter = madeAndChecked<nodes::GratingFilterInfo>();
    // Before any lines are wrapped or allocated the view has to be empty, so that a reader loops
    // over nothing.
    EXPECT_EQ(filter->linesBuffer().count, 0u);
    release(filter);
}

// The fields are first moved off their starting values, for example meanIor from 1.5 to 0.2, since
// a reset that skipped one would otherwise go unnoticed.
TEST(RecordState, ComplexIorResetDataEmptiesEverything) {
    auto* record = madeAndChecked<nodes::ComplexIorInfo>();
    record->meanIor = 0.2;
    record->iorN.push_back(math::Vec2d(500.0, 0.2));
    record->presetColor = math::Rgba(1.0, 0.8, 0.3, 1.0);
    record->externalReflection.pairs.push_back(math::Vec2d(500.0, 0.9));
    record->externalReflection.valuesText = "0.9";
    record->transmission.valid = true;
    record->resetData();
    EXPECT_EQ(record->meanIor, 1.5);
    EXPECT_TRUE(record->iorN.empty());
    EXPECT_EQ(record->presetColor, math::Rgba(0.5, 0.5, 0.5, 1.0));
    EXPECT_TRUE(record->externalReflection.pairs.empty());
    EXPECT_EQ(record->externalReflection.valuesText, "");
    EXPECT_FALSE(record->transmission.valid);
    release(record);
}

// The move assignment is the defaulted one, so plain fields are copied and source.rows is still 2
// afterwards: a table moved from is not a cleared one. Only its pairs are sure to be gone.
TEST(RecordState, TabulatedCoefficientsMoveLeavesTheSourceWithoutPairs) {
    nodes::TabulatedCoefficients source;
    source.rows = 2;
    source.pairs.push_back(math::Vec2d(400.0, 1.0));
    source.pairs.push_back(math::Vec2d(800.0, 2.0));
    source.error = "row 3";
    nodes::TabulatedCoefficients target;
    target = std::move(source);
    EXPECT_EQ(target.rows, 2u);
    EXPECT_EQ(target.pairs.size(), 2u);
    EXPECT_EQ(target.error, "row 3");
    EXPECT_TRUE(source.pairs.empty());
}

TEST(RecordState, ColorRampKeysKeepTheOrderOfEqualPositions) {
    auto* ramp = madeAndChecked<nodes::ColorRampInfo>();
    // Sized before the keys are made, because each key points into `colors`; growing it later
    // could move the block and leave the pointers dangling.
    ramp->colors.resize(4);
    const double positions[] = {0.5, 1e-39, 0.5, 0.0};
    // The gap of -1.0 is a marker that no expected value matches, so a key that orderKeys() left
    // unwritten would fail.
    for (uint64 i = 0; i < 4; ++i) ramp->keys.push_back({&ramp->colors[i], positions[i], -1.0});
    ramp->orderKeys();
    // By position; the two stops at 0.5 in stop order, the later gap 0, as is the gap of 1e-39,
    // below the smallest normal float.
    const struct {
        // `stop` is the index in `positions`. Sorted, these are 0.0, 1e-39, 0.5, 0.5, from stops
        // 3, 1, 0, 2. Each inverse gap looks back to the key before: the first has none and gives
        // 0, and the third is 1 / (0.5 - 1e-39), which is 2 in double precision.
        uint64 stop;
        double inverseGap;
    } expected[] = {{3, 0.0}, {1, 0.0}, {0, 1.0 / (0.5 - 1e-39)}, {2, 0.0}};
    for (uint64 i = 0; i < 4; ++i) {
        // Compares addresses, not colours, so that the two stops at 0.5 can be told apart even
        // when their colours are equal.
        EXPECT_EQ(ramp->keys[i].color, &ramp->colors[expected[i].stop]) << i;
        EXPECT_DOUBLE_EQ(ramp->keys[i].inverseGap, expected[i].inverseGap) << i;
    }
    release(ramp);
}

TEST(RecordState, ColorLayersCopyBothBindingsAndTheMode) {
    auto* blend = madeAndChecked<nodes::ColorBlendInfo>();
    nodes::ColorLayerInfo layer;
    // A layer on its own starts with unnamed bindings, unlike a made record, so the names are set
    // by hand here.
    EXPECT_TRUE(layer.color.name.isEmpty());
    layer.color.name = "colors[0].color";
    layer.opacity.name = "colors[0].opacity";
    layer.blendMode = 18;
    // `layer` is an lvalue, so each push copies it, and the vector may also have to relocate
    // earlier layers as it grows.
    for (int i = 0; i < 3; ++i) blend->layers.push_back(layer);
    EXPECT_EQ(blend->layers[2].opacity.name, "colors[0].opacity");
    EXPECT_EQ(blend->layers[2].blendMode, 18);
    release(blend);
}

// The record frees pixels it drew, never a borrowed view: freeing the stack block below would
// stop the sanitizers.
TEST(RecordState, GratingFilterFreesOnlyItsOwnLines) {
    math::Rgb8 borrowed[6] = {};
    auto* viewing = madeAndChecked<nodes::GratingFilterInfo>();
    // 3 pixels wide and 2 high: the view below has to count 3 x 2 = 6 pixels with a stride of 3,
    // counted in pixels and not in bytes.
    viewing->lines.wrap(borrowed, math::Vec2u(3, 2));
    const BufRef view = viewing->linesBuffer();
    EXPECT_EQ(view.ptr, borrowed);
    EXPECT_EQ(view.type, DataType::Rgb8);
    EXPECT_EQ(view.count, 6u);
    EXPECT_EQ(view.stride, 3u);
    EXPECT_EQ(view.offset, 0u);
    release(viewing);
    auto* owning = madeAndChecked<nodes::GratingFilterInfo>();
    // The allocation can fail, and the count of 4 x 4 = 16 would then mean nothing, so the test
    // stops here.
    ASSERT_TRUE(owning->lines.resize(math::Vec2u(4, 4)));
    EXPECT_EQ(owning->linesBuffer().count, 16u);
    release(owning);
}

TEST(RecordState, PbrResetForgetsAndReplacesTheSet) {
    auto* pbr = madeAndChecked<nodes::PbrInfo>();
    pbr->outNodeName.set("pbr_1");
    pbr->channelSources[13] = "ao.png";
    pbr->reset(true);
    EXPECT_EQ(pbr->outNodeName.get(), "");
    EXPECT_EQ(pbr->channelSources[13], "");
    EXPECT_NE(pbr->textureSet, nullptr);
    pbr->reset(false);
    EXPECT_EQ(pbr->textureSet, nullptr);
    // Leaves a set in place so that release() meets a record that still holds one, not just the
    // empty state reached by reset(false).
    pbr->reset(true);
    release(pbr);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
