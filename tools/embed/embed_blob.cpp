// Build-time generator: turns one file into a C++ source that holds the file zlib-compressed,
// with both sizes and an accessor that inflates it once, on first use, for the whole process.
//
//   embed_blob <input file> <output .cpp> <qualified accessor name> [<include>...]
//
// The accessor is declared `const qm::ds::Vector<unsigned char>& name()`; the includes (the
// header that declares it, if any) go at the top of the generated source so the compiler
// checks the two against each other.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "embed_blob: %s\n", message.c_str());
    return 1;
}

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool compressBytes(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    uLongf size = compressBound(in.size());
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), in.size(), Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    out.resize(size);
    return true;
}

std::string byteArray(const std::vector<unsigned char>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 6);
    char item[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, "0x%02x,", bytes[i]);
        text += (i % 16 == 0) ? "\n    " : " ";
        text += item;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return fail("usage: embed_blob <input> <output.cpp> <qualified accessor> [<include>...]");
    }
    const std::string input = argv[1], output = argv[2], qualified = argv[3];
    const size_t split = qualified.rfind("::");
    const std::string scope = split == std::string::npos ? "" : qualified.substr(0, split);
    const std::string name = split == std::string::npos ? qualified : qualified.substr(split + 2);

    std::vector<unsigned char> raw, packed;
    if (!readFile(input, raw)) return fail("cannot read " + input);
    if (!compressBytes(raw, packed)) return fail("cannot compress " + input);

    std::ostringstream source;
    source << "// Generated from " << input << " by embed_blob; do not edit.\n";
    for (int i = 4; i < argc; ++i) source << "#include \"" << argv[i] << "\"\n";
    source << "#include \"corelib/embedded_blob.h\"\n\n";
    if (!scope.empty()) source << "namespace " << scope << " {\n\n";
    source << "namespace {\nconstexpr unsigned char kStream[] = {" << byteArray(packed)
           << "\n};\n}  // namespace\n\n"
           << "const qm::ds::Vector<unsigned char>& " << name << "() {\n"
           << "    static const qm::ds::Vector<unsigned char> bytes =\n"
           << "        qm::inflateEmbeddedBlob(kStream, " << packed.size() << "u, " << raw.size()
           << "u, \"" << name << "\");\n"
           << "    return bytes;\n}\n";
    if (!scope.empty()) source << "\n}  // namespace " << scope << "\n";

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source.str();
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
