#pragma once

#include <atomic>
#include <tuple>

#include "corelib/ds_vector.h"
#include "corelib/path.h"
#include "corelib/ref_counted.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/reference_file_stamp.h"
#include "sdk/api/interfaces/i_scene.h"

// The records of the utility node types: values, text and paths, math, random numbers, time,
// location and sun, and the reference node. State that a type's Init or Prep computes is set by
// that type's code; the records give the values after construction.
namespace qm::vessa_sdk::nodes {

// One String input and its output; "string" and "dir" differ only in these two names.
template <BindingText inputName, BindingText outputName>
struct TextRecord {
    auto bindings() { return std::tie(value, outValue); }

    InputInfo<String> value{bindingName<inputName>()};
    OutputInfo outValue{bindingName<outputName>()};
};
using StringInfo = TextRecord<"value", "outValue">;
using DirInfo = TextRecord<"dir", "outDir">;

struct PathInfo {
    auto bindings() { return std::tie(dir, file, ext, outDir, outFile, outExt, outPath); }

    VESSA_NODE_INPUT(String, dir);
    VESSA_NODE_INPUT(String, file);
    VESSA_NODE_INPUT(String, ext);
    VESSA_NODE_OUTPUT(outDir);
    VESSA_NODE_OUTPUT(outFile);
    VESSA_NODE_OUTPUT(outExt);
    VESSA_NODE_OUTPUT(outPath);
};

// The path outputs of a record with the bindings of a PathInfo: its three inputs, and their join
// with the extension appended as it is (no dot is added, and "*" stays a literal star). False
// for any other output.
template <class Record>
bool evaluatePath(const Record& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    const String dir = record.dir.current(&ctx);
    const String file = record.file.current(&ctx);
    const String ext = record.ext.current(&ctx);
    const auto answer = [out](const String& value) {
        *static_cast<String*>(out) = value;
        return true;
    };
    if (output == &record.outDir) return answer(dir);
    if (output == &record.outFile) return answer(file);
    if (output == &record.outExt) return answer(ext);
    if (output == &record.outPath) return answer(qm::Path::join(dir, file + ext));
    return false;
}

struct NumberInfo {
    auto bindings() { return std::tie(value, min, max, outValue, outPercent, outString); }

    VESSA_NODE_INPUT(double, value);
    VESSA_NODE_INPUT(double, min);
    VESSA_NODE_INPUT(double, max);
    VESSA_NODE_OUTPUT(outValue);
    VESSA_NODE_OUTPUT(outPercent);
    VESSA_NODE_OUTPUT(outString);
};

struct PercentInfo {
    auto bindings() { return std::tie(value, min, max, outValue, outString); }

    VESSA_NODE_INPUT(double, value);
    VESSA_NODE_INPUT(double, min);
    VESSA_NODE_INPUT(double, max);
    VESSA_NODE_OUTPUT(outValue);
    VESSA_NODE_OUTPUT(outString);
};

// Two Real inputs, a text naming what to do with them and its code, parsed by Prep: "compare" and
// "scalarOp" share the layout and the Free.
template <BindingText firstName, BindingText secondName, BindingText modeName>
struct RealPairRecord {
    auto bindings() { return std::tie(first, second, mode, outValue); }

    InputInfo<double> first{bindingName<firstName>()};
    InputInfo<double> second{bindingName<secondName>()};
    InputInfo<String> mode{bindingName<modeName>()};
    VESSA_NODE_OUTPUT(outValue);
    // The relation or operation that `mode` names.
    int32 code = 0;
};
using CompareInfo = RealPairRecord<"a", "b", "relation">;
using ScalarOpInfo = RealPairRecord<"valueA", "valueB", "operation">;

struct VectorOpInfo {
    auto bindings() { return std::tie(valueA, valueB, operation, outVec3); }

    VESSA_NODE_INPUT(math::Vec3, valueA);
    VESSA_NODE_INPUT(math::Vec3, valueB);
    VESSA_NODE_INPUT(String, operation);
    VESSA_NODE_OUTPUT(outVec3);
    int32 operationCode = 0;
};

struct ScalarToVectorInfo {
    auto bindings() { return std::tie(all, x, y, z, w, outVec2, outVec3, outVec4); }

    VESSA_NODE_INPUT(double, all);
    VESSA_NODE_INPUT(double, x);
    VESSA_NODE_INPUT(double, y);
    VESSA_NODE_INPUT(double, z);
    VESSA_NODE_INPUT(double, w);
    VESSA_NODE_OUTPUT(outVec2);
    VESSA_NODE_OUTPUT(outVec3);
    VESSA_NODE_OUTPUT(outVec4);
    bool allConnected = false;
};

struct VectorToScalarInfo {
    auto bindings() {
        return std::tie(vec2, vec3, vec4, outX, outY, outZ, outW, outMin, outMax, outAverage);
    }

    VESSA_NODE_INPUT(math::Vec2, vec2);
    VESSA_NODE_INPUT(math::Vec3, vec3);
    VESSA_NODE_INPUT(math::Vec4, vec4);
    VESSA_NODE_OUTPUT(outX);
    VESSA_NODE_OUTPUT(outY);
    VESSA_NODE_OUTPUT(outZ);
    VESSA_NODE_OUTPUT(outW);
    VESSA_NODE_OUTPUT(outMin);
    VESSA_NODE_OUTPUT(outMax);
    VESSA_NODE_OUTPUT(outAverage);
    // Which vector the outputs read: 0 vec2, 1 vec3, 2 vec4.
    int32 source = 2;
};

struct RandomNumberInfo {
    auto bindings() { return std::tie(seed, mean, deviation, outValue); }

    VESSA_NODE_INPUT(int64, seed);
    VESSA_NODE_INPUT(double, mean);
    VESSA_NODE_INPUT(double, deviation);
    VESSA_NODE_OUTPUT(outValue);
    // The one field Eval writes, from several threads at once.
    mutable std::atomic<uint64> drawCount{0};
};

struct DecimalTimeInfo {
    auto bindings() { return std::tie(time, outHour, outMinute, outSecond); }

    VESSA_NODE_INPUT(double, time);
    VESSA_NODE_OUTPUT(outHour);
    VESSA_NODE_OUTPUT(outMinute);
    VESSA_NODE_OUTPUT(outSecond);
    uint64 hour = 0;
    uint64 minute = 0;
    uint64 second = 0;
};

struct ImpactInfoInfo {
    auto bindings() { return std::tie(tangentFrame, bboxMin, bboxMax); }

    VESSA_NODE_OUTPUT(tangentFrame);
    VESSA_NODE_OUTPUT(bboxMin);
    VESSA_NODE_OUTPUT(bboxMax);
};

struct LocationInfo {
    auto bindings() { return std::tie(city, latitude, longitude, outUtcOffset); }

    VESSA_NODE_INPUT(String, city);
    VESSA_NODE_INPUT(double, latitude);
    VESSA_NODE_INPUT(double, longitude);
    VESSA_NODE_OUTPUT(outUtcOffset);
    double utcOffset = 0.0;
};

struct SolarContextInfo {
    auto bindings() {
        return std::tie(day, month, year, hour, minute, second, useDst, city, latitude, longitude,
                        rotation, direction, dateTime, location, outAngles, outDir, outXform,
                        outUtcOffset);
    }

    VESSA_NODE_INPUT(uint64, day);
    VESSA_NODE_INPUT(String, month);
    VESSA_NODE_INPUT(int64, year);
    VESSA_NODE_INPUT(uint64, hour);
    VESSA_NODE_INPUT(uint64, minute);
    VESSA_NODE_INPUT(uint64, second);
    VESSA_NODE_INPUT(bool, useDst);
    VESSA_NODE_INPUT(String, city);
    VESSA_NODE_INPUT(double, latitude);
    VESSA_NODE_INPUT(double, longitude);
    VESSA_NODE_INPUT(double, rotation);
    VESSA_NODE_INPUT(interfaces::INode*, direction);
    VESSA_NODE_INPUT(interfaces::INode*, dateTime);
    VESSA_NODE_INPUT(interfaces::INode*, location);
    VESSA_NODE_OUTPUT(outAngles);
    VESSA_NODE_OUTPUT(outDir);
    VESSA_NODE_OUTPUT(outXform);
    VESSA_NODE_OUTPUT(outUtcOffset);
    math::Vec2 angles;
    // The sun's frame; its third row is the sun's direction.
    math::Mat3 xform;
    double utcOffset = 0.0;
};

// A PathInfo whose own bindings take the same three inputs a second time.
struct ReferenceInfo : PathInfo {
    using Base = PathInfo;
    auto bindings() { return std::tie(dir, file, ext); }

    VESSA_NODE_INPUT(String, dir);
    VESSA_NODE_INPUT(String, file);
    VESSA_NODE_INPUT(String, ext);
    // One per file the referenced scene was read from.
    ds::Vector<ReferenceFileStamp> stamps;
    // The scene read into when the node was given none: never the document holding the node.
    RefersTo<interfaces::IScene> ownScene;
};

}  // namespace qm::vessa_sdk::nodes
