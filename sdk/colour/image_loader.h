#pragma once

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/image_texture.h"
#include "sdk/colour/loaded_image_cache.h"

namespace qm::vessa {

// What a load did, by its stored codes.
enum class ImageLoadStatus : int32 {
    Loaded = 0,               // read from the file
    FromCache = 1,            // the image an earlier load read from the unchanged file
    NotAFile = 2,             // the path names no regular file (nothing is logged)
    ReadFailed = 4,           // the file cannot be read as an image, or is too large
    UnsupportedChannels = 5,  // a channel count other than 1, 3 or 4
};

// Reads the image file at `path` into float pixels (1, 3 or 4 channels) through `cache`: a file
// loaded before with the same conversion and unchanged since (same resolved path, same
// modification time) gives the same image. With `toLinear` the pixels are converted from the
// file's colour space (its "oiio:ColorSpace", else the one its name suggests) to "linear"; a
// conversion that fails leaves them as read, and the load still succeeds.
//
// On success `out` holds the image (in place of what it held) and `description` describes it.
// Every failure releases `out`, leaves `description` empty and sets the status; a failure to read
// is logged once per file for the life of the process (reportImageError). Safe on any number of
// threads at once; the floating-point state of the caller is kept across the image library.
bool loadImageLinear(LoadedImageCache& cache, ImageTextureRef& out,
                     vessa_sdk::impl::ImageDescription& description, ImageLoadStatus& status,
                     const String& path, bool toLinear);

}  // namespace qm::vessa
