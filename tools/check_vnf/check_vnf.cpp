// Build-time tool: reads the merged built-in definition document with the library's own
// definition parser, so that a document that is JSON but no valid definitions stops the build
// with the parser's message instead of failing in every scene at run time.
//
//   check_vnf <merged .vnf>
//
// The document is loaded as the built-in set and parsed into a fresh scene; every message the
// library logs goes to standard error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "corelib/log.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/scene/scene.h"

namespace {

void printMessage(void*, qm::LogType type, const char* text) {
    if (type != qm::LogType::Progress) std::fprintf(stderr, "check_vnf: %s\n", text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "check_vnf: usage: check_vnf <merged.vnf>\n");
        return 1;
    }
    static int context = 0;
    qm::subscribeLog(&context, &printMessage);
    qm::flushStartupMessages();

    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || text.empty()) {
        std::fprintf(stderr, "check_vnf: %s: cannot read the file\n", argv[1]);
        return 1;
    }
    namespace impl = qm::vessa_sdk::impl;
    auto* library = new impl::LibInfo;  // born with the reference released below
    bool parsed = library->load(impl::kBuiltInLibPath, qm::String(text.data(), text.size()));
    if (!parsed) {
        std::fprintf(stderr, "check_vnf: %s: %s\n", argv[1], library->status().buf());
    } else {
        qm::RefersTo<qm::vessa_sdk::interfaces::IScene> scene(impl_createScene());
        parsed = impl::parseVnf(scene.impl(), qm::String(), library);
    }
    library->decRef();
    qm::unsubscribeLog(&context);
    return parsed ? 0 : 1;
}
