// Build-time tool: merges the node-definition family files into the one definition document
// the library embeds.
//
//   merge_vnf <output .vnf> <family .vnf>...
//
// Each family file is JSON with comments, its root an object of node types (and, in exactly
// one file, "libInfo"). The merge fails, naming the file, when a file does not parse, when its
// root is not an object, or when it defines a member that it or an earlier file already
// defined: the JSON reader would otherwise keep one of the two silently. Nothing is written
// unless every file merges.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace {

using Json = nlohmann::json;

int fail(const std::string& file, const std::string& message) {
    std::fprintf(stderr, "merge_vnf: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Parses one family file; a member named twice in its root object is reported in `repeated`.
bool parseFamily(const std::string& text, Json& root, std::string& error, std::string& repeated) {
    std::set<std::string> rootKeys;
    const Json::parser_callback_t watchRootKeys = [&](int depth, Json::parse_event_t event,
                                                      Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key && parsed.is_string() &&
            !rootKeys.insert(parsed.get<std::string>()).second && repeated.empty()) {
            repeated = parsed.get<std::string>();
        }
        return true;
    };
    try {
        root = Json::parse(text, watchRootKeys, true, true);
    } catch (const Json::exception& exception) {
        error = exception.what();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return fail("usage", "merge_vnf <output.vnf> <family.vnf>...");
    }
    const std::string output = argv[1];
    Json merged = Json::object();
    std::map<std::string, std::string> definedIn;  // member name -> family file

    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        std::string text, error, repeated;
        Json family;
        if (!readFile(path, text)) return fail(path, "cannot read the file");
        if (!parseFamily(text, family, error, repeated)) return fail(path, error);
        if (!family.is_object()) {
            return fail(path, std::string("the root is ") + family.type_name() +
                                  ", not an object of node types");
        }
        if (!repeated.empty()) return fail(path, "'" + repeated + "' is defined twice in the file");
        for (auto& [name, body] : family.items()) {
            const auto [earlier, added] = definedIn.emplace(name, path);
            if (!added) {
                return fail(path, "'" + name + "' is already defined in " + earlier->second);
            }
            merged[name] = std::move(body);
        }
    }
    if (!merged.contains("libInfo")) {
        return fail(output, "none of the family files holds \"libInfo\"");
    }

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "// Merged from the node-definition family files by merge_vnf; do not edit.\n"
        << merged.dump(1, '\t', false) << '\n';
    out.close();
    if (!out) {
        std::remove(output.c_str());
        return fail(output, "cannot write the file");
    }
    return 0;
}
