// Built from the library's objects: reads the image its argument names, the process's first
// image operation, which loads the image module. Without an argument it only starts.
#include <string>

#include "sdk/colour/image_io.h"

int main(int argc, char** argv) {
    if (argc < 2) return 0;
    const qm::vessa_sdk::impl::ImageIo* io = qm::vessa_sdk::impl::imageIo();
    qm::vessa_sdk::impl::ImagePixels image;
    std::string error;
    return io && io->readImage(argv[1], qm::vessa_sdk::impl::PixelType::UInt8, image, error) ? 0
                                                                                             : 1;
}
