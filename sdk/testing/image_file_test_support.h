// Image files for the tests of image reading and writing: made by oiiotool, read back by it, and
// read by a Python script of the tests' own.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::testing {

// IEC 61966-2-1's decoding of an sRGB sample, in double.
inline double srgbDecoded(double x) {
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// Runs oiiotool with `arguments` (paths of a TempFolder need no quoting); true when it succeeds.
inline bool runOiiotool(const std::string& arguments) {
    return std::system(("oiiotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes at `path` a PNG that declares `width` x `height` pixels of `colourType` but holds a few
// bytes only, with Python's zlib; true when the script succeeds.
inline bool writeHeaderOnlyPng(const qm::testing::TempFolder& folder, const std::string& path,
                               int width, int height, int colourType) {
    const std::string script =
        "import struct, sys, zlib\n"
        "def chunk(kind, body):\n"
        "    return (struct.pack('>I', len(body)) + kind + body +\n"
        "            struct.pack('>I', zlib.crc32(kind + body)))\n"
        "w, h, c = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
        "header = struct.pack('>IIBBBBB', w, h, 8, c, 0, 0, 0)\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', header) +\n"
        "    chunk(b'IDAT', zlib.compress(b'\\0' * 64)) + chunk(b'IEND', b''))\n";
    return qm::testing::runPython(folder, script,
                                  path + " " + std::to_string(width) + " " +
                                      std::to_string(height) + " " + std::to_string(colourType)) ==
           0;
}

// The first `count` numbers of `text`.
inline std::vector<double> numbersIn(const std::string& text, int count) {
    std::vector<double> numbers;
    std::istringstream in(text);
    double value;
    while (int(numbers.size()) < count && in >> value) numbers.push_back(value);
    return numbers;
}

// A file as `oiiotool --stats --dumpdata` shows it: its size and channel count, every sample
// pixel by pixel (8-bit files as their codes, alpha straight as stored), and each channel's
// minimum and maximum.
struct DumpedImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<double> samples;
    std::vector<double> minimum;
    std::vector<double> maximum;
};

inline DumpedImage dumpedImage(const std::string& path) {
    DumpedImage image;
    std::istringstream lines(commandOutput(
        "oiiotool --iconfig oiio:UnassociatedAlpha 1 --stats --dumpdata '" + path + "' 2>&1"));
    std::string line;
    const auto after = [&](const char* marker) {
        const size_t at = line.find(marker);
        return at == std::string::npos ? std::string() : line.substr(at + std::strlen(marker));
    };
    while (std::getline(lines, line)) {
        if (image.channels == 0) {
            std::sscanf(after(" : ").c_str(), "%d x %d, %d channel", &image.width, &image.height,
                        &image.channels);
        } else if (line.find("Pixel (") != std::string::npos) {
            for (double value : numbersIn(after("): "), image.channels))
                image.samples.push_back(value);
        } else if (line.find("Stats Min:") != std::string::npos) {
            image.minimum = numbersIn(after("Min:"), image.channels);
        } else if (line.find("Stats Max:") != std::string::npos) {
            image.maximum = numbersIn(after("Max:"), image.channels);
        }
    }
    return image;
}

// The samples of an 8-bit PNG as sdk/testdata/colour/png_pixels.py reads them: codes / 255, or
// with `srgbDecoded` the colour samples decoded by IEC 61966-2-1 in numpy.
inline std::vector<double> pngSamples(const std::string& path, bool srgbDecoded) {
    std::vector<double> samples;
    std::istringstream in(
        pythonOracle("colour/png_pixels.py", path + (srgbDecoded ? " srgb" : " raw")));
    double value;
    while (in >> value) samples.push_back(value);
    return samples;
}

}  // namespace qm::vessa_sdk::testing
