// A look at the structure of an EXR or PNG file before the image library reads it, for damage
// that costs more than a failed read there: the EXR reader allocates each header attribute at the
// size the file states, so a few damaged bytes ask it for gigabytes, and the PNG reader leaks
// when a file ends inside a chunk (the decoder jumps out past the reader's own frames).
#pragma once

#include <string>

namespace qm::vessa_sdk::impl {

// False, with the reason in `error`, for an EXR file (by its first bytes, whatever its name)
// with a header attribute that states more bytes than the file holds after it, and for a PNG file
// that ends before its last chunk ends. True for every other file, which this leaves to the
// readers.
bool fileStructureFits(const char* path, std::string& error);

}  // namespace qm::vessa_sdk::impl
