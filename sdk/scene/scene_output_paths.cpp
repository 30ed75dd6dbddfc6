#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_text_reads.h"

// Where render passes write: the output name and folder of the settings, and one path per pass
// that no other pass of the scene uses; and the sample-image files a beauty pass resumes from.
namespace qm::vessa_sdk::impl {

namespace {

using Iterator = RefersTo<interfaces::INodeIterator>;

const char* const kUntitled = "untitled";
const char* const kDefaultExt = ".png";

// "albedo" for "albedoPass", "z" for "zPass": the first word of the title-cased type, lowered.
String firstTypeWord(const String& type) {
    const StringVector words = type.titleCased().split(' ', true);
    return words.empty() ? String() : words[0].toLower(true);
}

// One pass's path before the passes are told apart. An override path node supplies what it
// has; the settings and the pass's type name the rest.
String passOutputPath(interfaces::INode* pass) {
    String dir, name, ext;
    if (interfaces::INode* override = nodeOf(pass, "overridePath")) {
        if (override->isTypeOf(String("path"))) {
            dir = textOf(override, "dir", true);
            name = textOf(override, "file", true);
            ext = textOf(override, "ext", true);
        } else {
            logError("Found node of type '%s' at %s:overridePath, expected outputImagePath.",
                     override->type().buf(), pass->name().buf());
        }
    }
    interfaces::IScene* scene = pass->scene(false);
    if (dir.isEmpty() && scene) dir = scene->outputDir(true);
    if (name.isEmpty()) name = textOf(pass, "outputName", true);
    if (name.isEmpty()) {
        name = scene ? scene->outputName(true) : String();
        if (name.isEmpty()) name = kUntitled;
        if (!scene || scene->beautyPass() != pass) name = name + "_" + firstTypeWord(pass->type());
    }
    if (ext.isEmpty()) ext = textOf(pass, "outputExt", true);
    if (ext.isEmpty()) ext = kDefaultExt;
    return qm::Path::join(dir, name + ext);
}

// `path` with `number` put between its name and its extension: out.png, 2 -> out2.png.
String numbered(const String& path, int64 number) {
    return qm::Path::join(
        qm::Path::dir(path, false),
        qm::Path::file(path, false, false) + String(uint64(number)) + qm::Path::ext(path, true));
}

}  // namespace

String Scene::outputName(bool expand) const {
    String name = textOf(findSettings(), "outputName", true);
    if (name.isEmpty()) name = qm::Path::file(m_location, false, false);
    if (name.isEmpty()) name = kUntitled;
    return expand ? applyMacros(name) : name;
}

String Scene::outputDir(bool resolve) const {
    String dir = textOf(findSettings(), "outputDir", true);
    if (!resolve || qm::Path::isDir(dir, true)) return dir;
    dir = qm::Path::dir(applyMacros(m_location), true);
    if (qm::Path::isDir(dir, true)) return dir;
    return fs::vessaOutputDir(true);
}

String Scene::outputPath(interfaces::INode* pass) const {
    if (!pass || !pass->isTypeOf(String("renderPass"))) {
        logError("Cannot compute output path for %s node '%s'.", pass ? pass->type().buf() : "",
                 pass ? pass->name().buf() : "");
        return String();
    }
    if (pass->scene(false) != this) return applyMacros(passOutputPath(pass));

    // Every pass's path, then the later holders of a taken path numbered in pass order.
    struct PassPath {
        interfaces::INode* pass;
        String path;
    };
    ds::Vector<PassPath> paths;
    ds::HashMap<String, int64> counts;
    bool duplicates = false;
    Iterator passes = adopt<Iterator>(allPasses());
    for (interfaces::INode* p = passes ? passes->first() : nullptr; p; p = passes->next()) {
        const String path = applyMacros(passOutputPath(p));
        if (auto* seen = counts.find(path)) {
            ++seen->value;
            duplicates = true;
        } else {
            counts.set(path, 0);
        }
        paths.push_back({p, path});
    }
    if (duplicates) {
        for (uint64 i = paths.size(); i-- > 0;) {
            int64& count = counts.find(paths[i].path)->value;
            if (count <= 0) continue;
            const String plain = paths[i].path;
            paths[i].path = numbered(plain, count);
            --count;
        }
    }
    for (const PassPath& entry : paths)
        if (entry.pass == pass) return entry.path;
    return String();
}

String Scene::vsiPath(interfaces::INode* pass) const {
    if (!pass) return qm::Path::join(fs::vessaOutputDir(true), "temp.vsi");
    if (!pass->isTypeOf(String("beautyPass")))
        logError("Computing VSI path for non-beauty pass %s.", pass->name().buf());
    return qm::Path::changeExt(outputPath(pass), String(".vsi"));
}

String Scene::vsiTempPath(interfaces::INode* pass) const {
    return qm::Path::changeExt(vsiPath(pass), String(".vsi.tmp"));
}

}  // namespace qm::vessa_sdk::impl
