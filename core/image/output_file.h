#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/colour/image_io.h"

// The rules every writer of a render's output image follows: what the path must hold, the bit
// depth each format is written at, the colour space and header of the file, and writing it so
// that a failed write never costs the file an earlier render left there.
namespace qm::vessa {

// An output path taken apart: the folder, the file name with its extension, and the extension
// without its dot in upper case.
struct OutputFilePath {
    String path;
    String folder;
    String file;
    String ext;
};

// Takes `path` apart; false, logged, when the folder, the file name or the extension is empty
// (checked in that order).
bool splitOutputPath(const String& path, OutputFilePath& out);

// The bit depth a file of extension `ext` (upper case) is written at when `requested` is asked
// for. A forced change, and an extension of no known format, are logged as warnings.
uint64 outputBitDepth(const String& ext, uint64 requested);

// The depth a file at `path` is written at when `requested` is asked for, by the same rules and
// without a word: for a writer that must choose its pixels before the file is written.
uint64 fileBitDepth(const String& path, uint64 requested);

// The file's samples at a bit depth: unsigned 8 or 16 bits, any other depth 32-bit float.
vessa_sdk::impl::PixelType outputPixelType(uint64 bitDepth);

// "sRGB" for the extensions of the 8-bit formats (PNG, JPG, BMP, TGA), "linear" for the rest.
String extensionColorSpace(const String& ext);

// The colour space the pixels are stored in: `requested`, unless it is empty or "auto" (in any
// letter case), else the space the file name names, else `fallback`. A space into which nothing
// converts from linear gives `fallback`, with a warning.
String outputColorSpace(const String& requested, const OutputFilePath& path,
                        const String& fallback);

// The file's string attributes: "Software", "DocumentName", "DateTime" (local time), the
// compression for TGA, TIF and EXR, and "oiio:ColorSpace".
std::vector<std::pair<std::string, std::string>> outputAttributes(const OutputFilePath& path,
                                                                  const String& colorSpace);

// Whether the path's format keeps an alpha channel.
bool outputKeepsAlpha(const vessa_sdk::impl::ImageIo& io, const OutputFilePath& path);

// Writes `pixels` (with a fourth channel of straight or associated alpha) at `bitDepth` into a new
// file beside the path, renamed over it once complete and on disk, then logs the summary. False,
// logged, when a step fails: whatever the path held before is then left as it was.
bool writeOutputFile(const vessa_sdk::impl::ImageIo& io, const OutputFilePath& path,
                     const vessa_sdk::impl::PixelView& pixels, uint64 bitDepth, bool straightAlpha,
                     const String& colorSpace);

}  // namespace qm::vessa
