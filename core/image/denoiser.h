#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corelib/types.h"

// The denoiser's call layer: a device that owns errors and threads, buffers over image memory,
// and "RT" filters that denoise a colour image guided by albedo and normal images, or clean one
// auxiliary image alone (a prefilter). Objects are shared handles: a filter keeps its device and
// the buffers bound to it, so a caller may drop its own references at once. Every call that
// fails records an error on its device, which getError hands over once and clears; a call after
// an error still runs, so callers check after every step.
namespace qm::vessa::denoiser {

enum class Error : int32 {
    None = 0,
    Unknown = 1,
    InvalidArgument = 2,
    InvalidOperation = 3,
    OutOfMemory = 4,
    UnsupportedHardware = 5,
    Cancelled = 6,
};

// Both run on this machine's processors.
enum class DeviceType { Default, Cpu };

// Three 32-bit floats per pixel.
enum class Format { Undefined, Float3 };

class Buffer;
class Device;
class Filter;
using BufferRef = std::shared_ptr<Buffer>;
using DeviceRef = std::shared_ptr<Device>;
using FilterRef = std::shared_ptr<Filter>;

DeviceRef newDevice(DeviceType type);

class Device : public std::enable_shared_from_this<Device> {
public:
    // "systemMemorySupported": buffers may be views of the caller's memory. Unknown names are
    // an InvalidArgument and false.
    bool getBool(const char* name);
    // "numThreads": workers of every execution, 0 (the default) one per processor the process
    // may run on. Set before commit.
    void setInt(const char* name, int value);
    int getInt(const char* name);
    void commit();

    // The first error since the last query, with its message (valid until the next call on
    // this device); the record is cleared.
    Error getError(const char** message = nullptr);

    // A buffer of its own, uninitialised; null after an error.
    BufferRef newBuffer(size_t byteSize);
    // A view of `memory`, which the caller keeps alive while the buffer is bound; null after an
    // error (null memory of a non-zero size).
    BufferRef newSharedBuffer(void* memory, size_t byteSize);
    // Only "RT" exists; null after an error.
    FilterRef newFilter(const char* type);

    // Records an error unless one is waiting to be queried.
    void setError(Error error, const std::string& message);
    bool committed() const { return m_committed; }
    uint32 threadCount() const { return m_threads; }

    explicit Device(DeviceType type) : m_type(type) {}

private:
    // Refuses a new object before commit.
    bool readyForObjects();

    DeviceType m_type;
    bool m_committed = false;
    uint32 m_threads = 0;
    std::mutex m_errorLock;
    Error m_error = Error::None;
    std::string m_message;
    std::string m_returned;  // the message handed out by the last getError
};

class Buffer {
public:
    // Copies bytes [offset, offset + size) from `source` or into `target`; an InvalidArgument
    // past the end or with null memory.
    void write(size_t offset, size_t size, const void* source);
    void read(size_t offset, size_t size, void* target) const;

    size_t size() const { return m_size; }
    bool shared() const { return m_shared; }
    void* data() const { return m_data; }

    Buffer(DeviceRef device, void* data, size_t size, bool shared)
        : m_device(std::move(device)), m_data(data), m_size(size), m_shared(shared) {}
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

private:
    bool inRange(size_t offset, size_t size, const void* memory) const;

    DeviceRef m_device;
    void* m_data;
    size_t m_size;
    bool m_shared;
};

// An image bound to a filter: a region of a buffer.
struct ImageBinding {
    BufferRef buffer;
    size_t width = 0;
    size_t height = 0;
    size_t byteOffset = 0;
    size_t pixelStride = 0;
    size_t rowStride = 0;

    bool bound() const { return buffer != nullptr; }
    float* pixel(size_t x, size_t y) const;
};

class Filter {
public:
    // Images "color", "albedo", "normal" and "output" in the Float3 format; zero strides are
    // the packed ones. A region that leaves its buffer is an InvalidArgument.
    void setImage(const char* name, const BufferRef& buffer, Format format, size_t width,
                  size_t height, size_t byteOffset = 0, size_t pixelByteStride = 0,
                  size_t rowByteStride = 0);
    void unsetImage(const char* name);
    // "hdr" (colour beyond 1, weighed by its compressed value log(1 + x)), "cleanAux" (the
    // auxiliary images need no cleaning of their own first).
    void setBool(const char* name, bool value);
    bool getBool(const char* name);
    // "quality": 0 (default, as high), 4 (fast), 5 (balanced) or 6 (high); "tileAlignment" (at
    // least 1) and "tileOverlap" (at least 0): how a caller may cut an image into tiles. This
    // filter takes the whole image at once, so they change nothing but are held and checked.
    void setInt(const char* name, int value);
    int getInt(const char* name);
    // Checks the images bound: "output" and either "color" (with optional "albedo" and
    // "normal") or exactly one auxiliary image, which is then cleaned alone; all of one size.
    void commit();
    // Runs the committed filter; "output" may be any of the inputs.
    void execute();

    explicit Filter(DeviceRef device);
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

private:
    ImageBinding* image(const char* name);
    void changed() { m_committed = false; }
    void record(const std::string& call) const;

    DeviceRef m_device;
    uint32 m_id = 0;  // its number in the thread's call log
    ImageBinding m_color, m_albedo, m_normal, m_output;
    bool m_hdr = false;
    bool m_cleanAux = false;
    int m_quality = 0;
    int m_tileAlignment = 1;
    int m_tileOverlap = 0;
    bool m_committed = false;
};

namespace impl {
// While a log is set on a thread, the filters that thread makes record their life and every call
// that succeeds in it ("filter 1: new", "filter 1: albedo 8 x 6, strides 12 and 96",
// "filter 1: quality 6", "filter 1: commit", ..., "filter 1: release"), numbered from 1 in the
// order made: for the tests of the call sequences. Null ends the recording.
void setCallLog(std::vector<std::string>* log);

// While set, devices report "systemMemorySupported" false, so callers copy into buffers of the
// device's own: for the tests of that road, which this machine never takes otherwise.
void setSystemMemoryReported(bool reported);
}  // namespace impl

}  // namespace qm::vessa::denoiser
