// Build-time tool: writes the pre-parsed form of the merged built-in definition document, so
// that the library reads the tree without scanning the text (see sdk/defs/vnf_tape_format.h).
//
//   vnf_tape <output tape> <merged .vnf>
//
// The document is parsed as the library parses the built-in text (comments skipped). Nothing is
// written when it does not parse or holds a text or list too long for the tape.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "sdk/defs/vnf_tape_format.h"

namespace {

int fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "vnf_tape: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "vnf_tape: usage: vnf_tape <output tape> <merged.vnf>\n");
        return 1;
    }
    const std::string output = argv[1];
    const std::string input = argv[2];
    std::ifstream in(input, std::ios::binary);
    if (!in) return fail(input, "cannot read the file");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(input, "cannot read the file");

    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text, nullptr, true, true);
    } catch (const nlohmann::json::exception& error) {
        return fail(input, error.what());
    }
    namespace tape = qm::vessa_sdk::impl::vnf_tape;
    if (!tape::fitsTape(document)) return fail(input, "a text or list is too long for the tape");
    const std::string bytes = tape::writeTape(document, text.size());
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) return fail(output, "cannot write the file");
    return 0;
}
