// Kinds, conversions, typed reads and writes of a Value. The text forms are in value_text.cpp.
#include "sdk/values/value.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "sdk/api/interfaces/i_node.h"
#include "sdk/values/block_pool.h"
#include "sdk/values/real_to_integer.h"
#include "sdk/values/value_elements.h"

namespace qm::vessa_sdk {
namespace {

// Bool, Int and UInt: the scalars that convert among themselves and into Real.
bool isInteger(AttrType type) {
    return type == AttrType_Bool || type == AttrType_Int || type == AttrType_UInt;
}

bool isVector(AttrType type) {
    return type >= AttrType_Vec2 && type <= AttrType_Rgba;
}

}  // namespace

int componentCount(AttrType type) {
    switch (type) {
        case AttrType_Real:
            return 1;
        case AttrType_Vec2:
        case AttrType_Pos2:
            return 2;
        case AttrType_Vec3:
        case AttrType_Pos3:
            return 3;
        case AttrType_Vec4:
        case AttrType_Quat:
        case AttrType_Rgba:
            return 4;
        case AttrType_Mat3:
            return 9;
        case AttrType_Mat4:
            return 16;
        default:
            return 0;
    }
}

bool canConvert(AttrType from, AttrType to, bool* narrowing) {
    bool convertible = from == to;
    bool narrows = false;
    if (!convertible) {
        if (isInteger(from)) {
            convertible = isInteger(to) || to == AttrType_Real;
            narrows = to == AttrType_Bool;
        } else if (from == AttrType_Real) {
            convertible = to == AttrType_Int || to == AttrType_UInt || isVector(to);
            narrows = !isVector(to);
        } else if (isVector(from)) {
            convertible = isVector(to);
            narrows = componentCount(to) < componentCount(from);
        } else if (from == AttrType_Mat3 || from == AttrType_Mat4) {
            convertible = to == AttrType_Mat3 || to == AttrType_Mat4;
            narrows = to == AttrType_Mat3;
        }
    }
    if (narrowing) *narrowing = convertible && narrows;
    return convertible;
}

}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::impl {
namespace {

using interfaces::INode;

// Matrix components, of either size, live in blocks of one shared pool: a scene may hold a
// transform for each of a million instances, and one size keeps a block right whatever kind its
// value is later given.
constexpr std::size_t kMatrixBlockBytes = 16 * sizeof(double);

BlockPool& matrixPool() {
    static BlockPool& pool = BlockPool::shared(kMatrixBlockBytes);
    return pool;
}

// The identity matrices of both sizes, each in a block that every value holding that very matrix
// shares: most transforms of a scene are never moved (definitions' defaults, groups), and the
// copies that nodes take of a default then cost no block. Never written or released.
alignas(16) constexpr double kIdentity3[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
alignas(16) constexpr double kIdentity4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool isSharedIdentity(const void* block) {
    return block == kIdentity3 || block == kIdentity4;
}

// The shared block of the `count` components (9 or 16) at `components` when they are the
// identity bit for bit (a negative zero is no zero here), else null.
const double* sharedIdentityFor(const void* components, int count) {
    const double* identity = count == 9 ? kIdentity3 : kIdentity4;
    return std::memcmp(components, identity, count * sizeof(double)) == 0 ? identity : nullptr;
}

uint64 blockWord(const double* block) {
    return reinterpret_cast<uint64>(block);
}

// A block for a matrix, null when the system has no memory left.
void* newMatrixBlock() {
    try {
        return matrixPool().allocate(kMatrixBlockBytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The math types are plain runs of doubles, so their components map onto payload words in
// order, or for a matrix onto a new block of its own (the value's earlier words are overwritten
// without being released); the identity takes the shared block where `shareIdentity` lets it
// (the typed setters: conversions, rare, keep a block of their own). False when that block
// cannot be allocated.
template <class T>
bool storeComponents(Value& value, const T& components, bool shareIdentity = false) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(double) == 0);
    if constexpr (sizeof(T) > sizeof(Value::payload)) {
        static_assert(sizeof(T) <= kMatrixBlockBytes);
        uint64 word = shareIdentity
                          ? blockWord(sharedIdentityFor(&components, sizeof(T) / sizeof(double)))
                          : 0;
        if (!word) {
            void* block = newMatrixBlock();
            if (!block) return false;
            std::memcpy(block, &components, sizeof(T));
            word = reinterpret_cast<uint64>(block);
        }
        std::memset(value.payload, 0, sizeof(value.payload));
        value.payload[Value::kPointerWord] = word;
    } else {
        std::memcpy(value.payload, &components, sizeof(T));
    }
    return true;
}

template <class T>
T loadComponents(const Value& value) {
    T components;
    if constexpr (sizeof(T) > sizeof(Value::payload)) {
        for (int i = 0; i < int(sizeof(T) / sizeof(double)); ++i)
            reinterpret_cast<double*>(&components)[i] = value.component(i);
    } else {
        std::memcpy(&components, value.payload, sizeof(T));
    }
    return components;
}

// The upper-left block of a 4 x 4 matrix and its widening back, row by row.
constexpr int kMat3InMat4[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

math::Mat3 narrowMatrix(const math::Mat4& wide) {
    math::Mat3 narrow;
    for (int i = 0; i < 9; ++i) narrow.m[i] = wide.m[kMat3InMat4[i]];
    return narrow;
}

math::Mat4 widenMatrix(const math::Mat3& narrow) {
    math::Mat4 wide = typedDefault<math::Mat4>();
    for (int i = 0; i < 9; ++i) wide.m[kMat3InMat4[i]] = narrow.m[i];
    return wide;
}

// The four components a vector read works from. A Real stands for three equal components, a
// two-component kind gets z = 0, and every kind without a fourth component gets w = `w`;
// `fromValue` receives how many of the four came from the value itself.
bool vectorComponents(const Value& value, double w, math::Vec4& out, int& fromValue) {
    if (value.tag == AttrType_Real) {
        const double a = value.component(0);
        out = math::Vec4(a, a, a, w);
        fromValue = 1;
        return true;
    }
    if (!isVector(value.tag)) return false;
    fromValue = componentCount(value.tag);
    out = math::Vec4(value.component(0), value.component(1), fromValue > 2 ? value.component(2) : 0,
                     fromValue > 3 ? value.component(3) : w);
    return true;
}

// A value of the seven vector kinds that is not yet 0-to-1 is read as 0 to 255: any of its own
// components above 1 scales r, g, b and a fourth component of its own by 1/255.
math::Rgba colorOf(const Value& value, const math::Vec4& c, int fromValue) {
    const double own[4] = {c.x, c.y, c.z, c.w};
    bool byteRange = false;
    for (int i = 0; i < fromValue; ++i) byteRange = byteRange || own[i] > 1.0;
    if (!byteRange) return math::Rgba(c.x, c.y, c.z, c.w);
    constexpr double kByteScale = 1.0 / 255.0;
    const bool ownAlpha = value.tag == AttrType_Vec4 || value.tag == AttrType_Quat;
    return math::Rgba(c.x * kByteScale, c.y * kByteScale, c.z * kByteScale,
                      ownAlpha ? c.w * kByteScale : c.w);
}

void* heapPointer(const Value& value) {
    return reinterpret_cast<void*>(value.payload[Value::kPointerWord]);
}

}  // namespace

bool Value::convertTo(Value& dst, bool* narrowing) const {
    if (!canConvert(tag, dst.tag, narrowing)) return false;
    if (tag == dst.tag) {
        dst = *this;
        return true;
    }
    switch (dst.tag) {
        case AttrType_Bool: {
            bool b = false;
            getBool(b);
            dst.payload[0] = b ? 1 : 0;
            break;
        }
        case AttrType_Int: {
            int64 i = 0;
            getInt(i);
            dst.payload[0] = static_cast<uint64>(i);
            break;
        }
        case AttrType_UInt:
            getUInt(dst.payload[0]);
            break;
        case AttrType_Real: {
            double r = 0;
            getReal(r);
            dst.setComponent(0, r);
            break;
        }
        case AttrType_Mat3:
            return storeComponents(dst, narrowMatrix(loadComponents<math::Mat4>(*this)));
        case AttrType_Mat4:
            return storeComponents(dst, widenMatrix(loadComponents<math::Mat3>(*this)));
        default:  // a vector kind: a Real fills four words, a vector carries all its words
            if (tag == AttrType_Real) {
                for (int i = 0; i < 4; ++i) dst.payload[i] = payload[0];
            } else {
                std::memcpy(dst.payload, payload, sizeof(payload));
            }
            break;
    }
    return true;
}

void Value::clear() {
    switch (tag) {
        case AttrType_String:
        case AttrType_Buffer:
            std::free(heapPointer(*this));
            break;
        case AttrType_Mat3:
        case AttrType_Mat4:
            if (!isSharedIdentity(heapPointer(*this)))
                matrixPool().release(heapPointer(*this), kMatrixBlockBytes);
            break;
        case AttrType_Node:
            if (auto* node = static_cast<INode*>(heapPointer(*this))) node->decRef();
            break;
        case AttrType_Array:
        case AttrType_Object: {
            // The element list holds the inputs as their own class, not as the interface: the
            // two pointers differ, so the list is read as what it holds.
            for (uint64 i = 0; i < payload[kCountWord]; ++i)
                if (Input* element = elementAt(*this, i)) releaseElement(element);
            freeElementList(*this);
            break;
        }
        default:
            break;
    }
    std::memset(payload, 0, sizeof(payload));
}

bool Value::sameAs(const Value& other) const {
    if (tag != other.tag) return false;
    switch (tag) {
        case AttrType_String: {
            const auto* text = static_cast<const char*>(heapPointer(*this));
            const auto* otherText = static_cast<const char*>(heapPointer(other));
            return std::strcmp(text ? text : "", otherText ? otherText : "") == 0;
        }
        case AttrType_Mat3:
        case AttrType_Mat4:
            for (int i = 0; i < matrixSize(); ++i)
                if (std::bit_cast<uint64>(component(i)) !=
                    std::bit_cast<uint64>(other.component(i)))
                    return false;
            return true;
        case AttrType_Array:
        case AttrType_Object:
            // Lists of elements never match: only two empty ones do.
            return payload[kElementTypeWord] == other.payload[kElementTypeWord] &&
                   payload[kCountWord] == 0 && other.payload[kCountWord] == 0;
        default:
            return std::memcmp(payload, other.payload, sizeof(payload)) == 0;
    }
}

bool Value::setComponent(int index, double value) {
    if (!holdsMatrix()) {
        if (index < 0 || index >= kWordCount) return false;
        payload[index] = std::bit_cast<uint64>(value);
        return true;
    }
    if (index < 0 || index >= matrixSize()) return false;
    const double* shared = matrixBlock();
    if (!shared || isSharedIdentity(shared)) {
        void* block = newMatrixBlock();
        if (!block) return false;
        if (shared)
            std::memcpy(block, shared, matrixSize() * sizeof(double));
        else
            std::memset(block, 0, matrixSize() * sizeof(double));
        payload[kPointerWord] = reinterpret_cast<uint64>(block);
    }
    reinterpret_cast<double*>(payload[kPointerWord])[index] = value;
    return true;
}

bool Value::detachMatrix() {
    if (!holdsMatrix() || !payload[kPointerWord] || isSharedIdentity(matrixBlock())) return true;
    const void* shared = matrixBlock();
    if (const double* identity = sharedIdentityFor(shared, matrixSize())) {
        payload[kPointerWord] = blockWord(identity);
        return true;
    }
    payload[kPointerWord] = 0;
    void* own = newMatrixBlock();
    if (!own) return false;
    std::memcpy(own, shared, matrixSize() * sizeof(double));
    payload[kPointerWord] = reinterpret_cast<uint64>(own);
    return true;
}

bool Value::freeString() {
    if (tag != AttrType_String) return false;
    std::free(heapPointer(*this));
    payload[kPointerWord] = 0;
    return true;
}

// ---- Typed reads ----

bool Value::getBool(bool& out) const {
    out = false;
    if (!isInteger(tag)) return false;
    out = payload[0] != 0;
    return true;
}

bool Value::getInt(int64& out) const {
    out = 0;
    if (tag == AttrType_Real) {
        out = realToInt(component(0));
        return true;
    }
    if (!isInteger(tag)) return false;
    out = static_cast<int64>(payload[0]);
    return true;
}

bool Value::getUInt(uint64& out) const {
    out = 0;
    if (tag == AttrType_Real) {
        out = realToUInt(component(0));
        return true;
    }
    if (!isInteger(tag)) return false;
    out = payload[0];
    return true;
}

bool Value::getReal(double& out) const {
    out = 0.0;
    switch (tag) {
        case AttrType_Bool:
            out = payload[0] != 0 ? 1.0 : 0.0;
            return true;
        case AttrType_Int:
            out = static_cast<double>(static_cast<int64>(payload[0]));
            return true;
        case AttrType_UInt:
            out = static_cast<double>(payload[0]);
            return true;
        case AttrType_Real:
            out = component(0);
            return true;
        default:
            return false;
    }
}

bool Value::getVec2(math::Vec2& out) const {
    out = typedDefault<math::Vec2>();
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, 0.0, c, fromValue)) return false;
    out = math::Vec2(c.x, c.y);
    return true;
}

bool Value::getPos2(math::Pos2& out) const {
    out = typedDefault<math::Pos2>();
    math::Vec2 v;
    if (!getVec2(v)) return false;
    out = math::Pos2(v.x, v.y);
    return true;
}

bool Value::getVec3(math::Vec3& out) const {
    out = typedDefault<math::Vec3>();
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, 0.0, c, fromValue)) return false;
    out = math::Vec3(c.x, c.y, c.z);
    return true;
}

bool Value::getPos3(math::Pos3& out) const {
    out = typedDefault<math::Pos3>();
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, 0.0, c, fromValue)) return false;
    // A Vec4 is a homogeneous point.
    const double scale = tag == AttrType_Vec4 ? 1.0 / c.w : 1.0;
    out = math::Pos3(c.x * scale, c.y * scale, c.z * scale);
    return true;
}

bool Value::getVec4(math::Vec4& out) const {
    out = typedDefault<math::Vec4>();
    // A point is a homogeneous point, a direction has w = 0.
    const double w = tag == AttrType_Pos3 ? 1.0 : 0.0;
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, w, c, fromValue)) return false;
    out = c;
    return true;
}

bool Value::getQuat(math::Quat& out) const {
    out = typedDefault<math::Quat>();
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, 1.0, c, fromValue)) return false;
    // A colour's alpha is no rotation component.
    out = math::Quat(c.x, c.y, c.z, tag == AttrType_Rgba ? 1.0 : c.w);
    return true;
}

bool Value::getRgba(math::Rgba& out) const {
    out = typedDefault<math::Rgba>();
    if (tag == AttrType_Rgba) {
        out = loadComponents<math::Rgba>(*this);
        return true;
    }
    math::Vec4 c;
    int fromValue = 0;
    if (!vectorComponents(*this, 1.0, c, fromValue)) return false;
    out = colorOf(*this, c, fromValue);
    return true;
}

bool Value::getMat3(math::Mat3& out) const {
    out = typedDefault<math::Mat3>();
    if (tag == AttrType_Mat3) out = loadComponents<math::Mat3>(*this);
    if (tag == AttrType_Mat4) out = narrowMatrix(loadComponents<math::Mat4>(*this));
    return tag == AttrType_Mat3 || tag == AttrType_Mat4;
}

bool Value::getMat4(math::Mat4& out) const {
    out = typedDefault<math::Mat4>();
    if (tag == AttrType_Mat4) out = loadComponents<math::Mat4>(*this);
    if (tag == AttrType_Mat3) out = widenMatrix(loadComponents<math::Mat3>(*this));
    return tag == AttrType_Mat3 || tag == AttrType_Mat4;
}

bool Value::getString(String& out) const {
    if (tag != AttrType_String) {
        out = String();
        return false;
    }
    // A text read again unchanged (a node's bindings refreshed at every Prep) keeps the String
    // it is read into: comparing costs less than making a new one and letting the old go.
    const char* text = static_cast<const char*>(heapPointer(*this));
    if (out != text) out = String(text);
    return true;
}

bool Value::getNode(INode*& out) const {
    out = nullptr;
    if (tag != AttrType_Node) return false;
    out = static_cast<INode*>(heapPointer(*this));
    return true;
}

bool Value::getBuffer(BufRef& out) const {
    out = BufRef();
    if (tag != AttrType_Buffer) return false;
    out.ptr = heapPointer(*this);
    out.type = static_cast<DataType>(payload[kElementTypeWord]);
    out.count = payload[kCountWord];
    out.stride = typeSize(out.type);
    return true;
}

// ---- Typed writes ----

namespace {

// The writes of the scalar and component kinds: the whole payload is cleared first, so the words a
// kind does not use are zero.
template <class T>
bool storeTyped(Value& value, AttrType kind, const T& components) {
    if (value.tag != kind) return false;
    value.clear();
    return storeComponents(value, components, true);
}

}  // namespace

bool Value::setBool(bool value) {
    return storeTyped(*this, AttrType_Bool, uint64(value ? 1 : 0));
}
bool Value::setInt(int64 value) {
    return storeTyped(*this, AttrType_Int, static_cast<uint64>(value));
}
bool Value::setUInt(uint64 value) {
    return storeTyped(*this, AttrType_UInt, value);
}
bool Value::setReal(double value) {
    return storeTyped(*this, AttrType_Real, value);
}
bool Value::setVec2(math::Vec2 value) {
    return storeTyped(*this, AttrType_Vec2, value);
}
bool Value::setVec3(math::Vec3 value) {
    return storeTyped(*this, AttrType_Vec3, value);
}
bool Value::setVec4(math::Vec4 value) {
    return storeTyped(*this, AttrType_Vec4, value);
}
bool Value::setPos2(math::Pos2 value) {
    return storeTyped(*this, AttrType_Pos2, value);
}
bool Value::setPos3(math::Pos3 value) {
    return storeTyped(*this, AttrType_Pos3, value);
}
bool Value::setQuat(math::Quat value) {
    return storeTyped(*this, AttrType_Quat, value);
}
bool Value::setRgba(math::Rgba value) {
    return storeTyped(*this, AttrType_Rgba, value);
}
bool Value::setMat3(math::Mat3 value) {
    return storeTyped(*this, AttrType_Mat3, value);
}
bool Value::setMat4(math::Mat4 value) {
    return storeTyped(*this, AttrType_Mat4, value);
}

bool Value::setString(String value) {
    if (tag != AttrType_String) return false;
    char* copy = nullptr;
    if (!value.isEmpty()) {
        copy = static_cast<char*>(std::malloc(value.len() + 1));
        if (!copy) return false;
        std::memcpy(copy, value.buf(), value.len() + 1);
    }
    clear();
    payload[kPointerWord] = reinterpret_cast<uint64>(copy);
    return true;
}

bool Value::setNode(INode* value) {
    if (tag != AttrType_Node) return false;
    // Referenced before the old one is released, so storing the held node again is safe.
    if (value) value->incRef();
    clear();
    payload[kPointerWord] = reinterpret_cast<uint64>(value);
    return true;
}

bool Value::setBuffer(BufRef value) {
    if (tag != AttrType_Buffer) return false;
    const uint64 elementSize = typeSize(value.type);
    const bool hasData = value.ptr && value.count != 0;
    if (hasData && value.stride != 0 && value.stride < elementSize) return false;
    if (hasData && value.takeOwnership && value.effectiveStride() != elementSize) return false;
    if (hasData && (elementSize == 0 || value.count > (UINT64_MAX - kBufferSlack) / elementSize))
        return false;

    void* data = nullptr;
    const uint64 byteSize = hasData ? value.count * elementSize : 0;
    if (hasData && value.takeOwnership) {
        data = value.ptr;
    } else if (hasData) {
        data = std::malloc(byteSize + kBufferSlack);
        if (!data) return false;
        if (value.effectiveStride() == elementSize) {
            std::memcpy(data, value.element(0), byteSize);
        } else {
            for (uint64 k = 0; k < value.count; ++k)
                std::memcpy(static_cast<char*>(data) + k * elementSize, value.element(k),
                            elementSize);
        }
    }
    if (data != heapPointer(*this)) clear();
    payload[kPointerWord] = reinterpret_cast<uint64>(data);
    payload[kCountWord] = hasData ? value.count : 0;
    payload[kByteSizeWord] = byteSize;
    payload[kElementTypeWord] = static_cast<uint64>(static_cast<uint32>(value.type));
    payload[kOffsetWord] = hasData ? value.offset : 0;
    return true;
}

}  // namespace qm::vessa_sdk::impl
