/*
 * Turns the type words of a definition into AttrType and DataType codes, and supplies the default
 * value and editing step of a type. Each keyword query goes through tables(), which fills three
 * hash maps from the name functions on first use and leaves them unchanged afterwards. Keys are
 * lowered when stored but queries are not, so a word with capitals misses. defaultValueForType and
 * autoStep use no tables and write their result into the caller's variable.
 */
#include "sdk/defs/vnf_keywords.h"

#include <cmath>

#include "corelib/hash_map.h"

namespace qm::vessa_sdk::impl {

namespace {

// The element types with a keyword. The others (Null, Bool, Ptr and the transform, box and
// packed-colour families) cannot be declared in a definition.
constexpr DataType kScalarElements[] = {
    DataType::Char,   DataType::Byte,   DataType::Int16,  DataType::Int32, DataType::Int64,
    DataType::UInt16, DataType::UInt32, DataType::UInt64, DataType::Float, DataType::Double,
};
// A type belongs in one of the two lists only: isScalarElementKeyword answers from the scalar list
// alone.
constexpr DataType kCompoundElements[] = {
    DataType::Vec2f, DataType::Vec2d, DataType::Vec2i, DataType::Vec2u, DataType::Vec3f,
    DataType::Vec3d, DataType::Vec3i, DataType::Vec3u, DataType::Vec4f, DataType::Vec4d,
    DataType::Vec4i, DataType::Vec4u, DataType::Pos2f, DataType::Pos2d, DataType::Pos2i,
    DataType::Pos3f, DataType::Pos3d, DataType::Pos3i, DataType::Quatf, DataType::Quatd,
    DataType::Rgbf,  DataType::Rgbd,  DataType::Rgb8,  DataType::Rgbaf, DataType::Rgbad,
    DataType::Rgba8, DataType::Mat3f, DataType::Mat3d, DataType::Mat3i, DataType::Mat4f,
    DataType::Mat4d, DataType::Mat4i, DataType::Hsvf,  DataType::Hsvd,  DataType::Hslf,
    DataType::Hsld,
};

// The three tables, each keyed by the lower-case name; built once, kept for the process.
struct KeywordTables {
    ds::HashMap<String, AttrType> attrTypes;
    ds::HashMap<String, DataType> scalars;
    ds::HashMap<String, DataType> compounds;

    KeywordTables() {
        for (int32 code = 0; code < kAttrTypeCount; ++code)
            attrTypes.set(String(attrTypeName(AttrType(code))).toLower(true), AttrType(code));
        for (DataType type : kScalarElements)
            scalars.set(String(typeName(type)).toLower(true), type);
        for (DataType type : kCompoundElements)
            compounds.set(String(typeName(type)).toLower(true), type);
    }
};

const KeywordTables& tables() {
    // A local static is initialised once even when threads race for it, and the object is never
    // deleted, so lookups made during process exit still find it.
    static const KeywordTables* const instance = new KeywordTables();
    return *instance;
}

template <class V>
V lookup(const ds::HashMap<String, V>& table, const String& keyword, V missing) {
    const auto* entry = table.find(keyword);
    return entry ? entry->value : missing;
}

}  // namespace

AttrType attrTypeFromKeyword(const String& keyword) {
    return lookup(tables().attrTypes, keyword, AttrType_Null);
}

bool isAttrTypeKeyword(const String& keyword) {
    return tables().attrTypes.find(keyword) != nullptr;
}

DataType dataTypeFromKeyword(const String& keyword) {
    // Null can serve as "not found" here because neither element list contains it.
    const DataType scalar = lookup(tables().scalars, keyword, DataType::Null);
    return scalar != DataType::Null ? scalar : lookup(tables().compounds, keyword, DataType::Null);
}

bool isBufferElementKeyword(const String& keyword) {
    return isScalarElementKeyword(keyword) || tables().compounds.find(keyword) != nullptr;
}

bool isScalarElementKeyword(const String& keyword) {
    return tables().scalars.find(keyword) != nullptr;
}

void defaultValueForType(Value& value, AttrType type) {
    if (value.holdsMatrix()) value.clear();  // the block goes with the kind
    value.tag = type;
    // Bool to Mat4 hold their value in the payload itself; the other kinds keep theirs.
    if (type < AttrType_Bool || type > AttrType_Mat4) return;
    // Zeroing comes first, as it would wipe the ones set below.
    for (uint64& word : value.payload) word = 0;
    switch (type) {
        case AttrType_Quat:
        case AttrType_Rgba:
            value.setComponent(3, 1.0);
            break;
        case AttrType_Mat3:
        case AttrType_Mat4: {
            const int side = type == AttrType_Mat3 ? 3 : 4;
            // The diagonal lies at 0, 4, 8 for side 3 and at 0, 5, 10, 15 for side 4.
            for (int i = 0; i < side; ++i) value.setComponent(i * side + i, 1.0);
            break;
        }
        default:
            break;
    }
}

bool isTupleType(AttrType type) {
    // Depends on the order of the enumerators: a kind inserted between Vec2 and Rgba becomes a
    // tuple type.
    return type >= AttrType_Vec2 && type <= AttrType_Rgba;
}

void autoStep(double& step, double lower, double upper) {
    // The size counts, so -0.5 is kept; a NaN step fails the comparison and is replaced.
    if (std::abs(step) >= 1e-12) return;
    const double span = std::abs(upper - lower);
    struct Row {
        double upTo;
        double step;
    };
    // Rows must ascend, since the first bound not below the span wins: 0 to 1 gives 0.01, 0 to 100
    // gives 1.
    static constexpr Row kRows[] = {{0.01, 0.0001}, {0.1, 0.001}, {1, 0.01},
                                    {25, 0.1},      {250, 1},     {500, 5},
                                    {1000, 10},     {10000, 100}, {100000, 1000}};
    // NaN would fail each row's comparison and end up as the step itself.
    if (std::isnan(span)) {
        step = 0.0001;
        return;
    }
    for (const Row& row : kRows)
        if (span <= row.upTo) {
            step = row.step;
            return;
        }
    // Beyond the last row the step is a hundredth of the span: 200000 gives 2000.
    step = span * 0.01;
}

}  // namespace qm::vessa_sdk::impl
