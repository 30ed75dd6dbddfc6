/*
 * Decides how a render's output image is stored and writes it without endangering the file already
 * at its path. The path is split first, since the rules for colour space and header attributes
 * work from its parts and its upper-case extension. Pixels go through the image library into a
 * side file, and only a complete write is committed over the target. Failures to split or write
 * are logged here and come back as false.
 */
#include "core/image/output_file.h"

#include <ctime>

#include "core/image/oiio_error_text.h"
#include "corelib/fp_env_guard.h"
#include "corelib/log.h"
#include "corelib/os/replaced_file.h"
#include "corelib/path.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa {

namespace {

using vessa_sdk::impl::ImageWriteStep;
using vessa_sdk::impl::PixelType;

// The depths a format keeps and the one any other request becomes; a format without a rule
// keeps every depth.
struct DepthRule {
    const char* ext;
    // A format that keeps a single depth repeats it, as in {8, 8}, so keeps needs no count.
    uint64 kept[2];
    uint64 forced;

    bool keeps(uint64 depth) const { return depth == kept[0] || depth == kept[1]; }
};
constexpr DepthRule kDepthRules[] = {
    {"PNG", {8, 16}, 16}, {"JPG", {8, 8}, 8},    {"BMP", {8, 8}, 8},
    {"TGA", {8, 16}, 16}, {"EXR", {16, 32}, 16}, {"HDR", {32, 32}, 32},
};
// Formats that take any depth without a word.
constexpr const char* kAnyDepth[] = {"TIF", "IFF", "DPX"};

// The comparison is exact, so the extension must already be in upper case. JPG finds its rule;
// JPEG finds none.
const DepthRule* depthRuleOf(const String& ext) {
    for (const DepthRule& rule : kDepthRules)
        if (ext == rule.ext) return &rule;
    return nullptr;
}

constexpr const char* kEightBitFormats[] = {"PNG", "JPG", "BMP", "TGA"};

template <size_t N>
bool listed(const char* const (&names)[N], const String& ext) {
    for (const char* name : names)
        if (ext == name) return true;
    return false;
}

// The buffer starts zeroed, so a failed time conversion gives an empty string. On success the text
// ends with the offset from UTC, such as +0200.
std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[64] = {};
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%FT%T%z", &local);
    return text;
}

void logWriteFailure(const vessa_sdk::impl::ImageWriteFailure& failure, const String& path) {
    const String text = vsi::oiioErrorText(failure);
    switch (failure.step) {
        // This step logs the path instead of the error text that the other steps report.
        case ImageWriteStep::Create:
            logError("OIIO failed to create output file: %s", path.buf());
            break;
        case ImageWriteStep::Open:
            logError("OIIO failed to open output file: %s", text.buf());
            break;
        case ImageWriteStep::Write:
            logError("OIIO failed to write output file: %s", text.buf());
            break;
        case ImageWriteStep::Close:
            logError("OIIO failed to close output file: %s", text.buf());
            break;
    }
}

}  // namespace

bool splitOutputPath(const String& path, OutputFilePath& out) {
    // A path that ends in a separator names a folder, which the path functions would take for the
    // file name.
    const bool folderOnly = path.endsWith("/") || path.endsWith("\\");
    const Path parts(path, false);
    // The parts are stored before they are checked, so out is filled in even when the result is
    // false.
    out.path = path;
    out.folder = folderOnly ? path : parts.dir();
    out.file = folderOnly ? String() : parts.file(true);
    out.ext = folderOnly ? String() : parts.ext(false).toUpper(true);
    const char* missing = out.folder.isEmpty() ? "dir"
                          : out.file.isEmpty() ? "file"
                          : out.ext.isEmpty()  ? "ext"
                                               : nullptr;
    if (!missing) return true;
    logError("Cannot write image, output %s is empty.", missing);
    return false;
}

uint64 fileBitDepth(const String& path, uint64 requested) {
    // Must stay in step with outputBitDepth, so that pixels chosen early fit the file written
    // later: 12 bits become 16 for TGA in both and stay 12 for TIF in both.
    const DepthRule* rule = depthRuleOf(Path(path, false).ext(false).toUpper(true));
    return rule && !rule->keeps(requested) ? rule->forced : requested;
}

uint64 outputBitDepth(const String& ext, uint64 requested) {
    if (const DepthRule* rule = depthRuleOf(ext)) {
        if (rule->keeps(requested)) return requested;
        logWarning("Forcing %s output from %llu to %llu bit.", ext.buf(),
                   static_cast<unsigned long long>(requested),
                   static_cast<unsigned long long>(rule->forced));
        return rule->forced;
    }
    // Listed and unknown formats both return the request unchanged; the list decides just whether
    // a warning is logged.
    if (!listed(kAnyDepth, ext))
        logWarning("Attempting to write unknown output format %s at %llu bit.", ext.buf(),
                   static_cast<unsigned long long>(requested));
    return requested;
}

PixelType outputPixelType(uint64 bitDepth) {
    // A depth that the rules let through need not have a sample type of its own: 10 bits for DPX
    // stays 10 there and becomes Float here.
    return bitDepth == 8 ? PixelType::UInt8 : bitDepth == 16 ? PixelType::UInt16 : PixelType::Float;
}

String extensionColorSpace(const String& ext) {
    // The extension decides, not the depth, so a 16-bit PNG is sRGB too.
    return String(listed(kEightBitFormats, ext) ? "sRGB" : "linear");
}

String outputColorSpace(const String& requested, const OutputFilePath& path,
                        const String& fallback) {
    // A request of "auto" becomes an empty one, so both fall through to the file name and then to
    // the fallback.
    String space = requested.compareNoCase("auto") == 0 ? String() : requested;
    if (space.isEmpty()) space = vessa_sdk::ColorConfig::parseColorSpace(path.file, false);
    // The fallback is returned unchecked here and below, so the caller must pass a space that
    // linear pixels can be converted to.
    if (space.isEmpty()) return fallback;
    // Pixels that could not be converted would be written as they are, under the wrong name.
    if (vessa_sdk::colorProcessorFor(String("linear"), space, String(), String())) return space;
    logWarning("The colour space '%s' is not known; %s is written in '%s'.", space.buf(),
               path.path.buf(), fallback.buf());
    return fallback;
}

std::vector<std::pair<std::string, std::string>> outputAttributes(const OutputFilePath& path,
                                                                  const String& colorSpace) {
    std::vector<std::pair<std::string, std::string>> attributes = {
        {"Software", "Vessa"}, {"DocumentName", path.file.buf()}, {"DateTime", localTimeText()}};
    // The TGA writer reads the lower-case name; the upper-case one is what other writers show.
    if (path.ext == "TGA") {
        attributes.emplace_back("Compression", "rle");
        attributes.emplace_back("compression", "rle");
    } else if (path.ext == "TIF") {
        attributes.emplace_back("compression", "lzw");
    } else if (path.ext == "EXR") {
        attributes.emplace_back("compression", "zip");
    }
    attributes.emplace_back("oiio:ColorSpace", colorSpace.buf());
    return attributes;
}

bool outputKeepsAlpha(const vessa_sdk::impl::ImageIo& io, const OutputFilePath& path) {
    // Keeps floating-point state changed inside the library from reaching the caller, as the guard
    // around the write does.
    const FpEnvGuard guard;
    return io.formatStoresAlpha(path.path.buf());
}

bool writeOutputFile(const vessa_sdk::impl::ImageIo& io, const OutputFilePath& path,
                     const vessa_sdk::impl::PixelView& pixels, uint64 bitDepth, bool straightAlpha,
                     const String& colorSpace) {
    // The file is complete before it takes the place of the old one, so a failed or interrupted
    // write leaves what an earlier render wrote.
    os::ReplacedFile replaced(path.path);
    // Checked before the library is called, so a missing folder is reported without an attempt to
    // write pixels.
    if (!replaced.ok()) {
        logError("OIIO failed to open output file: no new file can be made beside %s: %s",
                 path.path.buf(), replaced.error().buf());
        return false;
    }
    vessa_sdk::impl::ImageFileRequest request;
    // The bytes go to the side file, while the format name carries the real path, whose extension
    // names the wanted format. The two must not be swapped.
    request.path = replaced.path().buf();
    request.formatName = path.path.buf();
    request.pixels = pixels;
    request.fileType = outputPixelType(bitDepth);
    request.straightAlpha = straightAlpha;
    request.attributes = outputAttributes(path, colorSpace);
    vessa_sdk::impl::ImageWriteFailure failure;
    // Declared outside the block so that the guard ends before anything is logged.
    bool written;
    {
        // The image library's floating-point exceptions never reach the caller's flags.
        const FpEnvGuard guard;
        written = io.writeImageFile(request, failure);
    }
    // Returning without a commit leaves the target alone, and the side file goes when replaced is
    // destroyed.
    if (!written) {
        logWriteFailure(failure, path.path);
        return false;
    }
    // The commit comes after the library has finished with the file, and the summary is logged
    // only once the commit has succeeded.
    if (!replaced.commit()) {
        logError("Failed to replace %s with the file written.", path.path.buf());
        return false;
    }
    logInfo("%s", "");
    logInfo("Saved %s: %s [%llu-bit %s, %s, %llu x %llu]", path.ext.buf(), path.path.buf(),
            static_cast<unsigned long long>(bitDepth), path.ext.buf(), colorSpace.buf(),
            static_cast<unsigned long long>(pixels.width),
            static_cast<unsigned long long>(pixels.height));
    return true;
}

}  // namespace qm::vessa
