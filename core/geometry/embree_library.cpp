// The ray-tracing kernel's calls, bound when the first one runs rather than linked: linking the
// kernel makes every process that links the SDK load and start it, rendering or not. Each call
// the engine makes is defined here under the kernel's own name (hidden, so that nothing outside
// the library sees it) and forwarded to the kernel opened once per process from any thread. When
// the kernel cannot be opened, that is logged once; no device can then be made and every call
// does nothing. A device is made with the instruction set a test chose, if one did.
#include <atomic>
#include <string>
#include <type_traits>

#include "core/geometry/embree.h"
#include "corelib/system_library.h"

namespace qm::vessa {
namespace {

std::atomic<const char*> g_kernelInstructionSet{nullptr};

// A device's configuration with the instruction set a test chose appended (the kernel reads the
// last setting of a key), or as given.
class DeviceConfig {
public:
    explicit DeviceConfig(const char* given) : m_given(given) {
        const char* isa = g_kernelInstructionSet.load(std::memory_order_acquire);
        if (!isa) return;
        if (given && *given) m_chosen.append(given).append(",");
        m_chosen.append("isa=").append(isa);
    }
    const char* text() const { return m_chosen.empty() ? m_given : m_chosen.c_str(); }

private:
    const char* m_given;
    std::string m_chosen;
};

// CALL(result, name, parameters, arguments) for every kernel call the engine makes.
#define QM_EMBREE_CALLS(CALL)                                                                      \
    CALL(unsigned int, rtcAttachGeometry, (RTCScene scene, RTCGeometry geometry),                  \
         (scene, geometry))                                                                        \
    CALL(void, rtcAttachGeometryByID, (RTCScene scene, RTCGeometry geometry, unsigned int id),     \
         (scene, geometry, id))                                                                    \
    CALL(void, rtcCommitGeometry, (RTCGeometry geometry), (geometry))                              \
    CALL(void, rtcCommitScene, (RTCScene scene), (scene))                                          \
    CALL(void, rtcDetachGeometry, (RTCScene scene, unsigned int id), (scene, id))                  \
    CALL(void, rtcFilterIntersection,                                                              \
         (const RTCIntersectFunctionNArguments* arguments,                                         \
          const RTCFilterFunctionNArguments* filterArguments),                                     \
         (arguments, filterArguments))                                                             \
    CALL(RTCError, rtcGetDeviceError, (RTCDevice device), (device))                                \
    CALL(ssize_t, rtcGetDeviceProperty, (RTCDevice device, RTCDeviceProperty property),            \
         (device, property))                                                                       \
    CALL(void, rtcIntersect1, (RTCScene scene, RTCIntersectContext * context, RTCRayHit * rayHit), \
         (scene, context, rayHit))                                                                 \
    CALL(void, rtcIntersect16,                                                                     \
         (const int* valid, RTCScene scene, RTCIntersectContext* context, RTCRayHit16* rayHit),    \
         (valid, scene, context, rayHit))                                                          \
    CALL(RTCDevice, rtcNewDevice, (const char* config), (qm::vessa::DeviceConfig(config).text()))  \
    CALL(RTCGeometry, rtcNewGeometry, (RTCDevice device, RTCGeometryType type), (device, type))    \
    CALL(RTCScene, rtcNewScene, (RTCDevice device), (device))                                      \
    CALL(void, rtcReleaseDevice, (RTCDevice device), (device))                                     \
    CALL(void, rtcReleaseGeometry, (RTCGeometry geometry), (geometry))                             \
    CALL(void, rtcReleaseScene, (RTCScene scene), (scene))                                         \
    CALL(void, rtcRetainScene, (RTCScene scene), (scene))                                          \
    CALL(void, rtcSetDeviceErrorFunction,                                                          \
         (RTCDevice device, RTCErrorFunction function, void* user), (device, function, user))      \
    CALL(void, rtcSetGeometryBoundsFunction,                                                       \
         (RTCGeometry geometry, RTCBoundsFunction function, void* user),                           \
         (geometry, function, user))                                                               \
    CALL(void, rtcSetGeometryBuildQuality, (RTCGeometry geometry, RTCBuildQuality quality),        \
         (geometry, quality))                                                                      \
    CALL(void, rtcSetGeometryInstancedScene, (RTCGeometry geometry, RTCScene scene),               \
         (geometry, scene))                                                                        \
    CALL(void, rtcSetGeometryIntersectFunction,                                                    \
         (RTCGeometry geometry, RTCIntersectFunctionN function), (geometry, function))             \
    CALL(void, rtcSetGeometryTimeStepCount, (RTCGeometry geometry, unsigned int count),            \
         (geometry, count))                                                                        \
    CALL(void, rtcSetGeometryTransform,                                                            \
         (RTCGeometry geometry, unsigned int step, RTCFormat format, const void* transform),       \
         (geometry, step, format, transform))                                                      \
    CALL(void, rtcSetGeometryUserData, (RTCGeometry geometry, void* user), (geometry, user))       \
    CALL(void, rtcSetGeometryUserPrimitiveCount, (RTCGeometry geometry, unsigned int count),       \
         (geometry, count))                                                                        \
    CALL(void*, rtcSetNewGeometryBuffer,                                                           \
         (RTCGeometry geometry, RTCBufferType type, unsigned int slot, RTCFormat format,           \
          size_t stride, size_t count),                                                            \
         (geometry, type, slot, format, stride, count))                                            \
    CALL(void, rtcSetSceneBuildQuality, (RTCScene scene, RTCBuildQuality quality),                 \
         (scene, quality))                                                                         \
    CALL(void, rtcSetSceneFlags, (RTCScene scene, RTCSceneFlags flags), (scene, flags))            \
    CALL(void, rtcSetSceneProgressMonitorFunction,                                                 \
         (RTCScene scene, RTCProgressMonitorFunction function, void* user),                        \
         (scene, function, user))                                                                  \
    CALL(void, rtcSetSharedGeometryBuffer,                                                         \
         (RTCGeometry geometry, RTCBufferType type, unsigned int slot, RTCFormat format,           \
          const void* data, size_t offset, size_t stride, size_t count),                           \
         (geometry, type, slot, format, data, offset, stride, count))

struct EmbreeLibrary {
#define QM_EMBREE_MEMBER(result, name, parameters, arguments) decltype(&::name) name = nullptr;
    QM_EMBREE_CALLS(QM_EMBREE_MEMBER)
#undef QM_EMBREE_MEMBER
};

// Every call bound, or null after the logged reason.
const EmbreeLibrary* bind() {
    SystemLibrary library(VESSA_EMBREE_SONAME, "Ray-tracing devices");
    static EmbreeLibrary calls;
#define QM_EMBREE_BIND(result, name, parameters, arguments) library.bind(calls.name, #name);
    QM_EMBREE_CALLS(QM_EMBREE_BIND)
#undef QM_EMBREE_BIND
    return library.complete() ? &calls : nullptr;
}

const EmbreeLibrary* embreeLibrary() {
    static const EmbreeLibrary* const library = bind();
    return library;
}

// What a call answers when the kernel is unavailable: nothing made, and an error to ask about.
template <class Result>
Result unavailable() {
    if constexpr (std::is_same_v<Result, RTCError>)
        return RTC_ERROR_UNKNOWN;
    else
        return Result();
}

}  // namespace

void chooseKernelInstructionSet(const char* isa) {
    g_kernelInstructionSet.store(isa, std::memory_order_release);
}

}  // namespace qm::vessa

extern "C" {
#define QM_EMBREE_FORWARD(result, name, parameters, arguments)                \
    result name parameters {                                                  \
        const qm::vessa::EmbreeLibrary* library = qm::vessa::embreeLibrary(); \
        if (!library) return qm::vessa::unavailable<result>();                \
        return library->name arguments;                                       \
    }
QM_EMBREE_CALLS(QM_EMBREE_FORWARD)
#undef QM_EMBREE_FORWARD
}
