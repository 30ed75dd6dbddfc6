// Build-time generator: turns one file, or a set of files, into a C++ source that holds their
// bytes, one after the other, as one zlib stream, with both sizes and an accessor that inflates
// it once, on first use, for the whole process.
//
//   embed_blob <output .cpp> <qualified accessor name> [--include <header>]... [--zlib]
//              [--size] [--digest] [--raw] <input file>...
//
// The accessor is declared `const qm::ds::Vector<unsigned char>& name()`. A set of more than one
// file also gets `std::span<const qm::EmbeddedFile> nameFiles()`: each file's name (without its
// folder) and where its bytes lie in the accessor's. The includes (the header that declares
// them, if any) go at the top of the generated source so the compiler checks the two against
// each other. Inputs are named in the source as given, so a build run from the source root
// generates the same source in every clone. With --zlib the one input is already a zlib stream
// (a generated table kept compressed in the repository): it is stored as it is, with the size
// it inflates to. With --size the source also defines `qm::uint64 nameSize()`, the inflated
// size, for a caller that needs it without inflating the blob; with --digest it defines
// `qm::uint32 nameDigest()`, the CRC-32 of the inflated bytes, known the same way. With --raw
// the bytes are stored as they are, not compressed: for a blob read on every start, whose
// inflation would cost more than its room.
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

// The size a zlib stream inflates to; false when it is no complete, valid stream.
bool inflatedSize(const std::vector<unsigned char>& stream, size_t& size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    unsigned char chunk[1 << 16];
    int status = Z_OK;
    size = 0;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        size += sizeof chunk - z.avail_out;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && z.avail_in == 0;
}

// The bytes as one string literal of hexadecimal escapes, in lines of 64: compilers read a
// literal many times faster than a brace list of as many numbers (a 4 MB table took 11 s as a
// list, 1 s as a literal). Every byte is escaped, so no escape runs on into a following digit;
// the array gains the literal's closing zero, which no accessor counts.
std::string byteLiteral(const std::vector<unsigned char>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 4 + bytes.size() / 16 + 8);
    char item[8];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 64 == 0) text += i == 0 ? "\n    \"" : "\"\n    \"";
        std::snprintf(item, sizeof item, "\\x%02x", bytes[i]);
        text += item;
    }
    text += bytes.empty() ? " \"\"" : "\"";
    return text;
}

// The file name without its folder.
std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The table of a set's files: name, offset and size in the inflated bytes.
std::string fileTable(const std::vector<std::string>& inputs, const std::vector<size_t>& sizes) {
    std::ostringstream table;
    size_t offset = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        table << "\n    {\"" << baseName(inputs[i]) << "\", " << offset << "u, " << sizes[i]
              << "u},";
        offset += sizes[i];
    }
    return table.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return fail(
            "usage: embed_blob <output.cpp> <qualified accessor> [--include <header>]... "
            "[--zlib] [--size] [--digest] [--raw] <input>...");
    }
    const std::string output = argv[1], qualified = argv[2];
    const size_t split = qualified.rfind("::");
    const std::string scope = split == std::string::npos ? "" : qualified.substr(0, split);
    const std::string name = split == std::string::npos ? qualified : qualified.substr(split + 2);
    std::vector<std::string> includes, inputs;
    bool compressed = false;
    bool withSize = false;
    bool withDigest = false;
    bool raw = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--include" && i + 1 < argc)
            includes.push_back(argv[++i]);
        else if (std::string(argv[i]) == "--zlib")
            compressed = true;
        else if (std::string(argv[i]) == "--size")
            withSize = true;
        else if (std::string(argv[i]) == "--digest")
            withDigest = true;
        else if (std::string(argv[i]) == "--raw")
            raw = true;
        else
            inputs.push_back(argv[i]);
    }
    if (inputs.empty()) return fail("no input files");
    if (compressed && inputs.size() > 1) return fail("--zlib takes one input");
    if (compressed && withDigest) return fail("--digest takes the input's own bytes, not --zlib");
    if (compressed && raw) return fail("--raw stores the input's own bytes, not --zlib");

    std::vector<unsigned char> packed;
    std::vector<size_t> sizes;
    size_t rawSize = 0;
    uLong digest = crc32(0, nullptr, 0);
    if (compressed) {
        if (!readFile(inputs[0], packed)) return fail("cannot read " + inputs[0]);
        if (!inflatedSize(packed, rawSize)) return fail(inputs[0] + " is no zlib stream");
    } else {
        std::vector<unsigned char> bytes;
        for (const std::string& input : inputs) {
            std::vector<unsigned char> file;
            if (!readFile(input, file)) return fail("cannot read " + input);
            bytes.insert(bytes.end(), file.begin(), file.end());
            sizes.push_back(file.size());
        }
        if (raw)
            packed = bytes;
        else if (!compressBytes(bytes, packed))
            return fail("cannot compress " + output);
        digest = crc32(digest, bytes.data(), static_cast<uInt>(bytes.size()));
        rawSize = bytes.size();
    }
    const bool isSet = inputs.size() > 1;

    std::ostringstream source;
    source << "// Generated from " << inputs[0];
    if (isSet) source << " and " << inputs.size() - 1 << " more files";
    source << " by embed_blob; do not edit.\n";
    for (const std::string& include : includes) source << "#include \"" << include << "\"\n";
    source << "#include \"corelib/embedded_blob.h\"\n\n";
    if (!scope.empty()) source << "namespace " << scope << " {\n\n";
    source << "namespace {\nconstexpr unsigned char kStream[] =" << byteLiteral(packed)
           << ";\n}  // namespace\n\n"
           << "const qm::ds::Vector<unsigned char>& " << name << "() {\n";
    if (raw)
        source << "    static const qm::ds::Vector<unsigned char> bytes(kStream, kStream + "
               << rawSize << "u);\n";
    else
        source << "    static const qm::ds::Vector<unsigned char> bytes =\n"
               << "        qm::inflateEmbeddedBlob(kStream, " << packed.size() << "u, " << rawSize
               << "u, \"" << name << "\");\n";
    source << "    return bytes;\n}\n";
    if (withSize)
        source << "\nqm::uint64 " << name << "Size() {\n    return " << rawSize << "u;\n}\n";
    if (withDigest)
        source << "\nqm::uint32 " << name << "Digest() {\n    return " << digest << "u;\n}\n";
    if (isSet) {
        source << "\nstd::span<const qm::EmbeddedFile> " << name << "Files() {\n"
               << "    static constexpr qm::EmbeddedFile kFiles[] = {" << fileTable(inputs, sizes)
               << "\n    };\n    return kFiles;\n}\n";
    }
    if (!scope.empty()) source << "\n}  // namespace " << scope << "\n";

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source.str();
    out.close();
    if (!out) return fail("cannot write " + output);
    return 0;
}
