// Build-time tool: parses the merged built-in definition document with the library's own
// definition parser, exactly as the library makes its built-in set without an image, and writes
// the image of the finished set (sdk/defs/defs_image_format.h) that the library embeds. A
// document that is JSON but no valid definitions stops the build with the parser's message.
//
//   defs_image <output image> <merged .vnf>
//
// Every message the library logs goes to standard error; nothing is written after a failure.
// The tool is built from the library's objects with an empty image of its own
// (no_defs_image.cpp), which it never reads.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "corelib/log.h"
#include "sdk/defs/defs_image.h"
#include "sdk/defs/lib_info.h"
#include "sdk/scene/scene.h"

namespace {

namespace impl = qm::vessa_sdk::impl;

void printMessage(void*, qm::LogType type, const char* text) {
    if (type != qm::LogType::Progress) std::fprintf(stderr, "defs_image: %s\n", text);
}

int fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "defs_image: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// The image of the set parsed from `text` into a scene of its own.
bool makeImage(const std::string& text, std::string& image, qm::String& error) {
    qm::RefersTo<impl::Scene> scene(new impl::Scene(impl::Scene::DefinitionStore{}));
    if (!scene->parseBuiltInText(qm::String(text.data(), text.size()))) {
        error = "the definitions do not parse";
        return false;
    }
    auto* library = static_cast<impl::LibInfo*>(scene->libInfo(impl::kBuiltInLibPath));
    std::vector<impl::Node*> definitions;
    for (qm::uint64 i = 0; i < scene->defCount(); ++i)
        definitions.push_back(static_cast<impl::Node*>(scene->findDef(i)));
    const impl::DefsImageSource source{
        text.size(),
        qm::uint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const unsigned char*>(text.data()),
                         static_cast<uInt>(text.size())))};
    return impl::writeDefsImage(definitions, library->record(), source, image, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "defs_image: usage: defs_image <output image> <merged.vnf>\n");
        return 1;
    }
    const std::string output = argv[1];
    const std::string input = argv[2];
    static int context = 0;
    qm::subscribeLog(&context, &printMessage);
    qm::flushStartupMessages();

    std::ifstream in(input, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || text.empty()) return fail(input, "cannot read the file");
    std::string image;
    qm::String error;
    const bool made = makeImage(text, image, error);
    qm::unsubscribeLog(&context);
    if (!made) return fail(input, error.buf());
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(image.data(), std::streamsize(image.size()));
    out.close();
    if (!out) return fail(output, "cannot write the file");
    return 0;
}
