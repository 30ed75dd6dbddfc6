// The records against the built-in definitions: each record whose type the definitions hold is
// bound by Init, prepared and freed on a node created from them, so that a binding name or type
// drifting from the definitions fails here. The node families add their records to the table.
#include <gmock/gmock.h>

#include <string>

#include "nodes/framework/material_records.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/texture_records.h"
#include "nodes/framework/utility_records.h"
#include "nodes/testing/core_defs_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// A record type's steps, and a type of the definitions to create a node of.
struct RecordRow {
    const char* record;
    const char* type;
    NodeInitFn init;
    NodePrepFn prep;
    NodeFreeFn free;
};

template <class Record>
RecordRow row(const char* record, const char* type) {
    return {record, type, &nodes::initNodeInfo<Record>, &nodes::getNodeInfo<Record>,
            &nodes::freeNodeInfo<Record>};
}

// A record whose type's Init gives it the names of its bindings.
RecordRow namedRow(const char* type, NodeInitFn init) {
    return {"BasicMaterialInfo", type, init, &nodes::getNodeInfo<nodes::BasicMaterialInfo>,
            &nodes::freeNodeInfo<nodes::BasicMaterialInfo>};
}

void PrintTo(const RecordRow& row, std::ostream* out) {
    *out << row.record << " on " << row.type;
}

const RecordRow kRecords[] = {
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
    namedRow("ceramic", nodes::initCeramicInfo),
    namedRow("glass", nodes::initGlassInfo),
    namedRow("plastic", nodes::initPlasticInfo),
    namedRow("urethane", nodes::initUrethaneInfo),
    row<nodes::MetalInfo>("MetalInfo", "metal"),
    row<nodes::WaterInfo>("WaterInfo", "water"),
    row<nodes::PolypropyleneInfo>("PolypropyleneInfo", "polypropylene"),
};

class Records : public CoreDefsFixture, public ::testing::WithParamInterface<RecordRow> {};

TEST_P(Records, BindToANodeOfTheDefinitions) {
    const RecordRow& row = GetParam();
    interfaces::INode* node = scene().createNode(row.type, String(), String());
    ASSERT_NE(node, nullptr);
    void* slot = nullptr;
    bool initialised = false;
    bool prepared = false;
    const std::string log = qm::testing::consoleOutputOf([&] {
        initialised = row.init(node, &slot);
        prepared = initialised && row.prep(node, slot);
    });
    EXPECT_TRUE(initialised) << log;
    EXPECT_TRUE(prepared) << log;
    EXPECT_EQ(log, "");
    EXPECT_TRUE(row.free(node, &slot));
    EXPECT_EQ(slot, nullptr);
    scene().removeNode(node);
}

INSTANTIATE_TEST_SUITE_P(BuiltInDefinitions, Records, ::testing::ValuesIn(kRecords));

// Every record is made zero-filled and constructed: bindings unbound and constant, state at its
// value after construction; Free releases it. The steps of each are instantiated here, also for
// the records whose types the definitions do not hold yet.
template <class Record, class... Args>
Record* madeAndChecked(const Args&... args) {
    static_cast<void>(&nodes::initNodeInfo<Record, Args...>);
    static_cast<void>(&nodes::getNodeInfo<Record>);
    Record* record = nodes::makeRecord<Record>(args...);
    const auto named = [](const auto& binding) { EXPECT_FALSE(binding.name.isEmpty()); };
    std::apply([&](const auto&... binding) { (named(binding), ...); }, record->bindings());
    return record;
}

template <class Record>
void release(Record* record) {
    void* slot = record;
    EXPECT_TRUE(nodes::freeNodeInfo<Record>(nullptr, &slot));
    EXPECT_EQ(slot, nullptr);
}

template <class... Records>
void checkEach() {
    (release(madeAndChecked<Records>()), ...);
}

TEST(RecordConstruction, EveryRecordIsMadeAndFreed) {
    checkEach<nodes::TextureInfo, nodes::StringInfo, nodes::DirInfo, nodes::PathInfo,
              nodes::NumberInfo, nodes::PercentInfo, nodes::CompareInfo, nodes::ScalarOpInfo,
              nodes::VectorOpInfo, nodes::ScalarToVectorInfo, nodes::DecimalTimeInfo,
              nodes::ImpactInfoInfo, nodes::LocationInfo, nodes::SolarContextInfo,
              nodes::ReferenceInfo, nodes::SmartInfo, nodes::MetalInfo, nodes::PolypropyleneInfo,
              nodes::WaterInfo, nodes::QuickMaterialInfo, nodes::RefMaterialInfo>();
    release(madeAndChecked<nodes::BasicMaterialInfo>(String("first"), String("second")));
}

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

}  // namespace
}  // namespace qm::vessa_sdk::testing
