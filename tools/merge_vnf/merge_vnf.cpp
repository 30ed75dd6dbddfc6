// Build-time tool: merges the node-definition family files into the one definition document
// the library embeds.
//
//   merge_vnf <output .vnf> <family .vnf>...
//
// Each family file is JSON with comments, its root an object of node types (and, in exactly
// one file, "libInfo"). The merge fails, naming the file, when a file does not parse, when its
// root is not an object, when any object in it names a member twice, or when it defines a type
// that an earlier file already defined: the JSON reader would otherwise keep one of the two
// silently. Nothing is written unless every file merges.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The objects open while a file is read, outermost first, each with its place in the file
// ("camera.inputs.fov", "[]" for an array's elements) and the member names seen so far.
struct OpenValue {
    std::string path;
    bool object = false;
    std::string lastKey;
    std::set<std::string> keys;
};

std::string childPath(const OpenValue& parent) {
    if (!parent.object) return parent.path + "[]";
    return parent.path.empty() ? parent.lastKey : parent.path + "." + parent.lastKey;
}

// Parses one family file; the first member named twice in any one object, at any depth, is
// reported in `repeated` by its place in the file.
bool parseFamily(const std::string& text, Json& root, std::string& error, std::string& repeated) {
    std::vector<OpenValue> open;
    const Json::parser_callback_t watchKeys = [&](int, Json::parse_event_t event, Json& parsed) {
        using Event = Json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            OpenValue value;
            value.path = open.empty() ? std::string() : childPath(open.back());
            value.object = event == Event::object_start;
            open.push_back(std::move(value));
        } else if (event == Event::object_end || event == Event::array_end) {
            if (!open.empty()) open.pop_back();
        } else if (event == Event::key && parsed.is_string() && !open.empty()) {
            OpenValue& object = open.back();
            object.lastKey = parsed.get<std::string>();
            if (!object.keys.insert(object.lastKey).second && repeated.empty())
                repeated = childPath(object);
        }
        return true;
    };
    try {
        root = Json::parse(text, watchKeys, true, true);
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

    // Written without indentation: every process that makes a scene inflates, strips and
    // parses this text once, and the family files are the ones people read.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << "// Merged from the node-definition family files by merge_vnf; do not edit.\n"
        << merged.dump(-1, ' ', false) << '\n';
    out.close();
    if (!out) {
        std::remove(output.c_str());
        return fail(output, "cannot write the file");
    }
    return 0;
}
