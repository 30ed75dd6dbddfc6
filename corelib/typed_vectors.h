#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "corelib/buf_ref.h"
#include "corelib/data_type.h"
#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"

namespace qm::ds {

namespace impl {

// The shared, reference-counted storage behind a typed vector handle.
template <class T>
class Vector : public ds::Vector<T>, public RefCounted {
public:
    using ds::Vector<T>::Vector;

protected:
    ~Vector() override = default;
};

}  // namespace impl

// The members every typed vector has. Self is the handle class (returned by operator<< and
// taken by swap), T its element type and Type the data type its buffer view carries. A handle
// always refers to an implementation; copies and moves share it, so a change through one handle
// is seen through all. Elements compare with T's own ==, which for math values is the
// per-component tolerance and for scalars is exact.
template <class Self, class T, DataType Type>
class TypedVector : public RefersTo<RefCounted> {
public:
    using value_type = T;
    static constexpr DataType kDataType = Type;

    TypedVector() : RefersTo(new impl::Vector<T>()) {}
    TypedVector(std::initializer_list<T> values) : RefersTo(new impl::Vector<T>(values)) {}
    // count elements, each a copy of value when fill is set, unspecified otherwise; null
    // elements have only one value, so a NullVector is always filled with it.
    TypedVector(uint64 count, bool fill, const T& value)
        : RefersTo(new impl::Vector<T>(count, fill || std::is_null_pointer_v<T>, value)) {}

    uint64 size() const { return items().size(); }
    uint64 capacity() const { return items().capacity(); }
    bool empty() const { return items().empty(); }

    T* begin() { return items().begin(); }
    const T* begin() const { return items().begin(); }
    T* end() { return items().end(); }
    const T* end() const { return items().end(); }
    T* data() { return items().data(); }
    const T* data() const { return items().data(); }
    const T* cdata() const { return items().cdata(); }
    T& front() { return items().front(); }
    const T& front() const { return items().front(); }
    T& back() { return items().back(); }
    const T& back() const { return items().back(); }
    T& operator[](uint64 index) { return items()[index]; }
    const T& operator[](uint64 index) const { return items()[index]; }

    // A view of the elements as they are now; it does not keep the vector alive and goes stale
    // when the vector reallocates.
    operator BufRef() const {
        return BufRef{const_cast<T*>(items().data()), Type, items().size(), sizeof(T), 0, false};
    }

    int64 find(const T& value) const { return items().find(value); }
    bool contains(const T& value) const { return items().contains(value); }

    void push_back(const T& value) { items().push_back(value); }
    Self& operator<<(const T& value) {
        items().push_back(value);
        return static_cast<Self&>(*this);
    }
    void insert(uint64 index, const T& value) { items().insert(index, value); }
    void pop_back() { items().pop_back(); }
    bool erase_at(uint64 index) { return items().erase_at(index); }
    T extract(uint64 index) { return items().extract(index); }
    uint64 erase(const T& value) { return items().erase(value); }
    void clear() { items().clear(); }
    void assign(uint64 count, const T& value) { items().assign(count, value); }
    void reserve(uint64 n) { items().reserve(n); }
    void resize(uint64 count, bool fill, const T& value) { items().resize(count, fill, value); }
    // Exchanges the contents of the two implementations, so every handle of either sees it.
    void swap(Self& other) { items().swap(other.items()); }

private:
    impl::Vector<T>& items() const { return *static_cast<impl::Vector<T>*>(m_impl); }
};

// Every typed vector: class name without the "Vector" suffix, element type, data type. The
// classes without a precision suffix are classes of their own with the double-precision
// element and data type.
#define QM_TYPED_VECTORS(X)         \
    X(Null, std::nullptr_t, Null)   \
    X(Bool, bool, Bool)             \
    X(Char, char, Char)             \
    X(Byte, unsigned char, Byte)    \
    X(Int16, int16, Int16)          \
    X(Int32, int32, Int32)          \
    X(Int64, int64, Int64)          \
    X(UInt16, uint16, UInt16)       \
    X(UInt32, uint32, UInt32)       \
    X(UInt64, uint64, UInt64)       \
    X(Float, float, Float)          \
    X(Double, double, Double)       \
    X(Ptr, void*, Ptr)              \
    X(Vec2f, math::Vec2f, Vec2f)    \
    X(Vec2d, math::Vec2d, Vec2d)    \
    X(Vec2, math::Vec2d, Vec2d)     \
    X(Vec2i, math::Vec2i, Vec2i)    \
    X(Vec2u, math::Vec2u, Vec2u)    \
    X(Vec3f, math::Vec3f, Vec3f)    \
    X(Vec3d, math::Vec3d, Vec3d)    \
    X(Vec3, math::Vec3d, Vec3d)     \
    X(Vec3i, math::Vec3i, Vec3i)    \
    X(Vec3u, math::Vec3u, Vec3u)    \
    X(Vec4f, math::Vec4f, Vec4f)    \
    X(Vec4d, math::Vec4d, Vec4d)    \
    X(Vec4, math::Vec4d, Vec4d)     \
    X(Vec4i, math::Vec4i, Vec4i)    \
    X(Vec4u, math::Vec4u, Vec4u)    \
    X(Pos2f, math::Pos2f, Pos2f)    \
    X(Pos2d, math::Pos2d, Pos2d)    \
    X(Pos2, math::Pos2d, Pos2d)     \
    X(Pos2i, math::Pos2i, Pos2i)    \
    X(Pos3f, math::Pos3f, Pos3f)    \
    X(Pos3d, math::Pos3d, Pos3d)    \
    X(Pos3, math::Pos3d, Pos3d)     \
    X(Pos3i, math::Pos3i, Pos3i)    \
    X(Quatf, math::Quatf, Quatf)    \
    X(Quatd, math::Quatd, Quatd)    \
    X(Quat, math::Quatd, Quatd)     \
    X(Rgbf, math::Rgbf, Rgbf)       \
    X(Rgbd, math::Rgbd, Rgbd)       \
    X(Rgb, math::Rgbd, Rgbd)        \
    X(Rgb8, math::Rgb8, Rgb8)       \
    X(Rgbaf, math::Rgbaf, Rgbaf)    \
    X(Rgbad, math::Rgbad, Rgbad)    \
    X(Rgba, math::Rgbad, Rgbad)     \
    X(Rgba8, math::Rgba8, Rgba8)    \
    X(Mat3f, math::Mat3f, Mat3f)    \
    X(Mat3d, math::Mat3d, Mat3d)    \
    X(Mat3, math::Mat3d, Mat3d)     \
    X(Mat3i, math::Mat3i, Mat3i)    \
    X(Mat4f, math::Mat4f, Mat4f)    \
    X(Mat4d, math::Mat4d, Mat4d)    \
    X(Mat4, math::Mat4d, Mat4d)     \
    X(Mat4i, math::Mat4i, Mat4i)    \
    X(Xformf, math::Xformf, Xformf) \
    X(Xformd, math::Xformd, Xformd) \
    X(Xform, math::Xformd, Xformd)  \
    X(Xformi, math::Xformi, Xformi) \
    X(Aabbf, math::Aabbf, Aabbf)    \
    X(Aabbd, math::Aabbd, Aabbd)    \
    X(Aabb, math::Aabbd, Aabbd)     \
    X(Aabbi, math::Aabbi, Aabbi)    \
    X(Obbf, math::Obbf, Obbf)       \
    X(Obbd, math::Obbd, Obbd)       \
    X(Obb, math::Obbd, Obbd)        \
    X(Obbi, math::Obbi, Obbi)       \
    X(Hsvf, math::Hsvf, Hsvf)       \
    X(Hsvd, math::Hsvd, Hsvd)       \
    X(Hslf, math::Hslf, Hslf)       \
    X(Hsld, math::Hsld, Hsld)       \
    X(Argb8, math::Argb8, Argb8)    \
    X(ColorRef, math::ColorRef, ColorRef)

// Each class's destructor is defined in the library, which gives the class its one home for its
// virtual table and type information.
#define QM_DECLARE_TYPED_VECTOR(Name, Element, Type)                                        \
    class QM_API Name##Vector : public TypedVector<Name##Vector, Element, DataType::Type> { \
    public:                                                                                 \
        using TypedVector::TypedVector;                                                     \
        ~Name##Vector() override;                                                           \
    };
QM_TYPED_VECTORS(QM_DECLARE_TYPED_VECTOR)
#undef QM_DECLARE_TYPED_VECTOR

}  // namespace qm::ds
