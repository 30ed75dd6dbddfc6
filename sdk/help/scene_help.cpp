#include "corelib/file.h"
#include "corelib/os/process.h"
#include "corelib/string_io.h"
#include "corelib/user_dirs.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/api/node_handle.h"
#include "sdk/help/node_help.h"
#include "sdk/help/node_help_page.h"
#include "sdk/scene/scene.h"

// The scene's help page: every node type it knows, by category, written to the user folder and
// shown in the desktop's default application.
namespace qm::vessa_sdk::impl {

// Abstract and internal definitions describe no node a user makes, so the page leaves them out.
String Scene::htmlHelp(const String& /*language*/) {
    const StringVector categories = defCategories();
    ds::HashMap<String, vessa_sdk::NodeVector> byCategory;
    for (const String& category : categories) {
        const vessa_sdk::NodeVector listed = toNodeVector(defs(category));
        vessa_sdk::NodeVector shown;
        for (uint64 i = 0; i < listed.size(); ++i)
            if (!listed[i].isAbstract() && !listed[i].isInternal()) shown.push_back(listed[i]);
        byCategory.set(category, shown);
    }

    StringIO page;
    page << htmlHelpDocumentStart("Vessa Node Definitions") << htmlHelpHeader();
    page << htmlHelpJumpTo(categories, byCategory) << "<div id=help-pane>\n";
    for (const String& category : categories) {
        const vessa_sdk::NodeVector& shown = byCategory.find(category)->value;
        for (uint64 i = 0; i < shown.size(); ++i) page << nodeHtmlHelp(shown[i].impl(), false);
    }
    page << "</div>\n" << htmlHelpFooter() << "</body></html>\n";
    return page.str();
}

String Scene::writeHtmlHelp(String& error, const String& language) {
    std::lock_guard lock(m_defsLock);
    if (defCount() == 0 && !loadDefs(String())) {
        error = "Failed to load node definitions.";
        return String();
    }
    const String path = fs::vessaNodeHelpPath(false);
    File file;
    // A page cut short by a failed write is no page: it counts as a file that could not be
    // written.
    if (!file.openWriteText(path) || !file.write(htmlHelp(language)) || !file.close()) {
        error = String::format("Failed to open help file [%s] for writing.", path.buf());
        return String();
    }
    return path;
}

bool Scene::showHtmlHelp(String& error, const String& language) {
    const String path = writeHtmlHelp(error, language);
    if (path.isEmpty()) return false;
    String systemError;
    if (os::openPath(path, systemError)) return true;
    error = String::format("Failed to open help file [%s] in default application. [os error: %s]",
                           path.buf(), systemError.buf());
    return false;
}

}  // namespace qm::vessa_sdk::impl
