/*
 * Checks the calls a caller makes on devices, buffers and filters, then hands the bound images to
 * runEdgeAvoidingFilter. A device must be committed before it makes buffers or filters; a filter's
 * setters validate first, then store the value and drop its committed flag, so commit has to
 * follow them before execute. commit compares the bindings with one another, and execute gathers
 * them into one FilterInputs. A refused call goes to the device's single error slot, which a mutex
 * guards. The call log and its filter count belong to the thread that set them.
 */
#include "core/image/denoiser.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/image/edge_avoiding_filter.h"

namespace qm::vessa::denoiser {

namespace {

// Read at each query rather than stored in a device, so a change also shows on devices that
// already exist.
std::atomic<bool> g_systemMemoryReported{true};

// The vector is borrowed: it must outlive its registration on this thread.
struct CallLog {
    std::vector<std::string>* calls = nullptr;
    uint32 filters = 0;
};
thread_local CallLog t_callLog;

// A null name matches nothing, so a lookup by null ends in the unknown-name error and does not
// reach strcmp.
bool named(const char* name, const char* wanted) {
    return name && std::strcmp(name, wanted) == 0;
}

// Null comes out as '' so that an error message can still be built.
std::string quoted(const char* name) {
    return std::string("'") + (name ? name : "") + "'";
}

// A new shared object, or null when there is no memory for it.
template <class T, class... Arguments>
std::shared_ptr<T> made(Arguments&&... arguments) {
    // std::bad_alloc is the one exception turned into null; another exception from a constructor
    // would pass through.
    try {
        return std::make_shared<T>(std::forward<Arguments>(arguments)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace impl {
void setSystemMemoryReported(bool reported) {
    g_systemMemoryReported.store(reported);
}

void setCallLog(std::vector<std::string>* log) {
    // Replacing the whole struct restarts the count, so the next filter made on this thread is
    // number 1 even if the same vector is set again.
    t_callLog = {log, 0};
}
}  // namespace impl

DeviceRef newDevice(DeviceType type) {
    return made<Device>(type);
}

// Device.

void Device::setError(Error error, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_errorLock);
    // Later failures often follow from the first one, so the slot keeps the first until getError
    // empties it.
    if (m_error != Error::None) return;
    m_error = error;
    m_message = message;
}

Error Device::getError(const char** message) {
    std::lock_guard<std::mutex> lock(m_errorLock);
    const Error error = m_error;
    // The text moves to m_returned because m_message is cleared just below. The caller's pointer
    // therefore survives a later setError and lasts until the next getError. With no error it
    // points at an empty string, not null.
    m_returned = error == Error::None ? std::string() : m_message;
    m_error = Error::None;
    m_message.clear();
    if (message) *message = m_returned.c_str();
    return error;
}

bool Device::getBool(const char* name) {
    if (named(name, "systemMemorySupported")) return g_systemMemoryReported.load();
    setError(Error::InvalidArgument, "unknown device parameter " + quoted(name));
    return false;
}

void Device::setInt(const char* name, int value) {
    // The name is tested first, so an unknown name is an InvalidArgument even on a committed
    // device, while numThreads with -1 after commit is an InvalidOperation.
    if (!named(name, "numThreads")) {
        setError(Error::InvalidArgument, "unknown device parameter " + quoted(name));
    } else if (m_committed) {
        setError(Error::InvalidOperation, "the device is already committed");
    } else if (value < 0) {
        setError(Error::InvalidArgument, "the thread count is negative");
    } else {
        m_threads = uint32(value);
    }
}

int Device::getInt(const char* name) {
    if (named(name, "numThreads")) return int(m_threads);
    if (named(name, "type")) return int(m_type);
    setError(Error::InvalidArgument, "unknown device parameter " + quoted(name));
    // Zero is also a valid thread count, so a caller tells the two apart through getError.
    return 0;
}

void Device::commit() {
    m_committed = true;
}

// Gate shared by the three factory methods: it records the error itself, and they just return
// null.
bool Device::readyForObjects() {
    if (m_committed) return true;
    setError(Error::InvalidOperation, "the device is not committed");
    return false;
}

BufferRef Device::newBuffer(size_t byteSize) {
    if (!readyForObjects()) return nullptr;
    // malloc(0) may return null, which would look like a lack of memory. An empty buffer therefore
    // takes one byte, while its recorded size stays 0.
    void* block = std::malloc(byteSize ? byteSize : 1);
    BufferRef buffer = block ? made<Buffer>(shared_from_this(), block, byteSize, false) : nullptr;
    if (!buffer) {
        // The block passes to the Buffer only if that was made; otherwise it is still owned here.
        // If malloc itself failed, free(nullptr) does nothing.
        std::free(block);
        setError(Error::OutOfMemory,
                 "no memory for a buffer of " + std::to_string(byteSize) + " bytes");
    }
    return buffer;
}

BufferRef Device::newSharedBuffer(void* memory, size_t byteSize) {
    if (!readyForObjects()) return nullptr;
    if (!memory && byteSize != 0) {
        setError(Error::InvalidArgument,
                 "a shared buffer of " + std::to_string(byteSize) + " bytes over null memory");
        return nullptr;
    }
    // The last argument marks the memory as borrowed, so the destructor leaves it to the caller.
    BufferRef buffer = made<Buffer>(shared_from_this(), memory, byteSize, true);
    if (!buffer) setError(Error::OutOfMemory, "no memory for a buffer");
    return buffer;
}

FilterRef Device::newFilter(const char* type) {
    if (!readyForObjects()) return nullptr;
    if (!named(type, "RT")) {
        setError(Error::InvalidArgument, "unknown filter type " + quoted(type));
        return nullptr;
    }
    FilterRef filter = made<Filter>(shared_from_this());
    if (!filter) setError(Error::OutOfMemory, "no memory for a filter");
    return filter;
}

// Buffer.

Buffer::~Buffer() {
    if (!m_shared) std::free(m_data);
}

bool Buffer::inRange(size_t offset, size_t size, const void* memory) const {
    // Compares with what is left after the offset because offset + size could wrap around. In a
    // 16-byte buffer, offset 8 and size 12 give 12 > 8 and are refused. The first test keeps the
    // subtraction from going below zero.
    if (offset > m_size || size > m_size - offset) {
        m_device->setError(Error::InvalidArgument, "a buffer region past the buffer's end");
        return false;
    }
    // Zero bytes pass even with null memory. The callers then skip memcpy, whose pointers must be
    // valid even for an empty copy.
    if (size != 0 && (!memory || !m_data)) {
        m_device->setError(Error::InvalidArgument, "a buffer copy to or from null memory");
        return false;
    }
    return true;
}

void Buffer::write(size_t offset, size_t size, const void* source) {
    if (inRange(offset, size, source) && size != 0)
        std::memcpy(static_cast<char*>(m_data) + offset, source, size);
}

void Buffer::read(size_t offset, size_t size, void* target) const {
    if (inRange(offset, size, target) && size != 0)
        std::memcpy(target, static_cast<const char*>(m_data) + offset, size);
}

float* ImageBinding::pixel(size_t x, size_t y) const {
    // Strides are in bytes, so the sum is made on a char pointer. In a packed image 4 pixels wide,
    // pixel (1, 2) lies 2 * 48 + 12 = 108 bytes past byteOffset. Nothing is checked here: setImage
    // has already proved the region fits, and x and y must lie inside the image.
    return reinterpret_cast<float*>(static_cast<char*>(buffer->data()) + byteOffset +
                                    y * rowStride + x * pixelStride);
}

// Filter.

Filter::Filter(DeviceRef device) : m_device(std::move(device)) {
    // Without a log the number stays 0, and record keeps such a filter silent even if a log is set
    // later.
    if (t_callLog.calls) m_id = ++t_callLog.filters;
    record("new");
}

Filter::~Filter() {
    // Goes to the log of the thread that drops the last reference, if that thread has one.
    record("release");
}

void Filter::record(const std::string& call) const {
    if (t_callLog.calls && m_id != 0)
        t_callLog.calls->push_back("filter " + std::to_string(m_id) + ": " + call);
}

ImageBinding* Filter::image(const char* name) {
    if (named(name, "color")) return &m_color;
    if (named(name, "albedo")) return &m_albedo;
    if (named(name, "normal")) return &m_normal;
    if (named(name, "output")) return &m_output;
    m_device->setError(Error::InvalidArgument, "unknown image " + quoted(name));
    return nullptr;
}

void Filter::setImage(const char* name, const BufferRef& buffer, Format format, size_t width,
                      size_t height, size_t byteOffset, size_t pixelByteStride,
                      size_t rowByteStride) {
    // The binding is assigned after the last check, so a refused call leaves the earlier binding
    // and the committed flag as they were.
    ImageBinding* target = image(name);
    if (!target) return;
    constexpr size_t kPixelBytes = 3 * sizeof(float);
    auto refuse = [&](const std::string& why) {
        m_device->setError(Error::InvalidArgument, "image " + quoted(name) + ": " + why);
    };
    if (!buffer) return refuse("no buffer");
    if (format != Format::Float3) return refuse("the format is not three floats");
    if (width == 0 || height == 0) return refuse("no pixels");
    const size_t pixelStride = pixelByteStride ? pixelByteStride : kPixelBytes;
    if (pixelStride < kPixelBytes) return refuse("a pixel stride shorter than a pixel");
    // Keeps width * pixelStride below from wrapping to a small number that would pass the later
    // checks.
    if (width > SIZE_MAX / pixelStride) return refuse("the image does not fit its buffer");
    const size_t rowStride = rowByteStride ? rowByteStride : width * pixelStride;
    // Dividing avoids another overflow: a row stride of 40 with 12-byte pixels holds 3 pixels, too
    // few for a width of 4. Passing also means rowStride is not zero, which the division below
    // relies on.
    if (rowStride / pixelStride < width) return refuse("a row stride shorter than a row");
    // The last pixel's end, each product checked against what the buffer holds.
    const size_t size = buffer->size();
    // Proves the last row starts inside the buffer. A packed 4 x 3 image at offset 4 in 148 bytes
    // gives 144 / 48 = 3, enough for the 2 full strides before the last row.
    if (byteOffset > size || (height - 1) > (size - byteOffset) / rowStride)
        return refuse("the image does not fit its buffer");
    const size_t lastRow = byteOffset + (height - 1) * rowStride;
    // In that example lastRow is 100, leaving 48 bytes: 3 pixel strides use 36 and the last 12
    // hold the final pixel. With 147 bytes only 11 would remain, and the image is refused.
    if ((width - 1) > (size - lastRow) / pixelStride ||
        kPixelBytes > size - lastRow - (width - 1) * pixelStride)
        return refuse("the image does not fit its buffer");
    if (!buffer->data()) return refuse("the buffer has no memory");
    *target = {buffer, width, height, byteOffset, pixelStride, rowStride};
    record(std::string(name) + " " + std::to_string(width) + " x " + std::to_string(height) +
           ", strides " + std::to_string(pixelStride) + " and " + std::to_string(rowStride));
    changed();
}

void Filter::unsetImage(const char* name) {
    if (ImageBinding* target = image(name)) {
        *target = {};
        record(std::string("unset ") + name);
        changed();
    }
}

void Filter::setBool(const char* name, bool value) {
    if (named(name, "hdr"))
        m_hdr = value;
    else if (named(name, "cleanAux"))
        m_cleanAux = value;
    else
        return m_device->setError(Error::InvalidArgument,
                                  "unknown filter parameter " + quoted(name));
    // Reached for known names alone; setting a value the filter already has still calls for a new
    // commit.
    record(std::string(name) + (value ? " true" : " false"));
    changed();
}

bool Filter::getBool(const char* name) {
    if (named(name, "hdr")) return m_hdr;
    if (named(name, "cleanAux")) return m_cleanAux;
    m_device->setError(Error::InvalidArgument, "unknown filter parameter " + quoted(name));
    return false;
}

void Filter::setInt(const char* name, int value) {
    auto refuse = [&](const char* why) {
        m_device->setError(Error::InvalidArgument, quoted(name) + " " + why);
    };
    if (named(name, "quality")) {
        // A count of zero iterations marks an unsupported quality, so the accepted values are
        // decided in iterationsForQuality.
        if (iterationsForQuality(value) == 0) return refuse("is not 0, 4, 5 or 6");
        m_quality = value;
    } else if (named(name, "tileAlignment")) {
        if (value < 1) return refuse("is below 1");
        m_tileAlignment = value;
    } else if (named(name, "tileOverlap")) {
        if (value < 0) return refuse("is negative");
        m_tileOverlap = value;
    } else {
        return m_device->setError(Error::InvalidArgument,
                                  "unknown filter parameter " + quoted(name));
    }
    record(std::string(name) + " " + std::to_string(value));
    changed();
}

int Filter::getInt(const char* name) {
    if (named(name, "quality")) return m_quality;
    if (named(name, "tileAlignment")) return m_tileAlignment;
    if (named(name, "tileOverlap")) return m_tileOverlap;
    m_device->setError(Error::InvalidArgument, "unknown filter parameter " + quoted(name));
    return 0;
}

void Filter::commit() {
    auto refuse = [&](const char* why) { m_device->setError(Error::InvalidArgument, why); };
    if (!m_output.bound()) return refuse("no output image is bound");
    // The two flags are equal when both guides are bound or neither is, so one comparison refuses
    // both cases.
    if (!m_color.bound() && m_albedo.bound() == m_normal.bound())
        return refuse("a filter without a colour image cleans exactly one auxiliary image");
    for (const ImageBinding* input : {&m_color, &m_albedo, &m_normal})
        if (input->bound() && (input->width != m_output.width || input->height != m_output.height))
            return refuse("the images bound differ in size");
    // Reading every input before writing makes an output in an input's place safe; an output
    // that shares only some of an input's bytes is not.
    for (const ImageBinding* input : {&m_color, &m_albedo, &m_normal})
        if (input->bound() && overlapping(*input, m_output) && !sameImage(*input, m_output))
            return refuse("the output image overlaps an input image in another layout");
    record("commit");
    // Stays set after execute, so a filter can run again without another commit until a setter
    // changes it.
    m_committed = true;
}

void Filter::execute() {
    if (!m_committed) {
        m_device->setError(Error::InvalidOperation, "the filter is not committed");
        return;
    }
    record("execute");
    FilterInputs inputs;
    // Null stands for an image that is not bound. The pointers refer to this filter's own
    // bindings, which must not change during the run.
    inputs.color = m_color.bound() ? &m_color : nullptr;
    inputs.albedo = m_albedo.bound() ? &m_albedo : nullptr;
    inputs.normal = m_normal.bound() ? &m_normal : nullptr;
    inputs.output = &m_output;
    inputs.hdr = m_hdr;
    inputs.cleanAux = m_cleanAux;
    inputs.iterations = iterationsForQuality(m_quality);
    inputs.threads = m_device->threadCount();
    // False is reported as a lack of memory; the filter stays committed.
    if (!runEdgeAvoidingFilter(inputs))
        m_device->setError(Error::OutOfMemory, "no memory for the filter's working images");
}

}  // namespace qm::vessa::denoiser
