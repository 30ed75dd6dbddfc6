#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/input.h"
#include "sdk/node.h"

// File-path nodes and the transform hierarchy. The hierarchy walks, instance paths and the
// dependency collection come with the path iterators; until then they fail with a message.
namespace qm::vessa_sdk::impl {

bool Node::isPath() const {
    return hasInput("dir", AttrType_String) && hasInput("file", AttrType_String) &&
           hasInput("ext", AttrType_String);
}

String Node::asPath() const {
    if (!isPath()) {
        logError("Cannot read node '%s' as a path.", m_name.buf());
        return String();
    }
    String dir, file, ext;
    if (!inputByName("dir")->asString(dir, true, nullptr) ||
        !inputByName("file")->asString(file, true, nullptr) ||
        !inputByName("ext")->asString(ext, true, nullptr) || file.isEmpty())
        return String();
    if (!ext.isEmpty() && !ext.startsWith(".")) ext = String(".") + ext;
    return Path::join(dir, file + ext);
}

bool Node::setPath(const String& /*path*/) {
    logUnavailable("setting a path");
    return false;
}

bool Node::setPath(const String& /*dir*/, const String& /*file*/, const String& /*ext*/) {
    logUnavailable("setting a path");
    return false;
}

interfaces::INodeIterator* Node::children(int64 /*depth*/) {
    logUnavailable("the child list");
    return nullptr;
}

int64 Node::indexIn(interfaces::INode* /*parent*/) const {
    logUnavailable("the child index");
    return -1;
}

bool Node::parentTo(interfaces::INode* /*parent*/) {
    logUnavailable("parenting");
    return false;
}

bool Node::unparentFrom(interfaces::INode* /*parent*/) {
    logUnavailable("unparenting");
    return false;
}

interfaces::IPathIterator* Node::paths(const String& /*type*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::IPathIterator* Node::paths(const StringVector& /*types*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::IPathIterator* Node::pathsTo(interfaces::INode* /*target*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::IPathIterator* Node::pathsTo(const String& /*targetName*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::IPath* Node::firstPathTo(interfaces::INode* /*target*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::IPath* Node::firstPathTo(const String& /*targetName*/, bool /*visibleOnly*/) {
    logUnavailable("the instance paths");
    return nullptr;
}

interfaces::INodeIterator* Node::dependencies(bool /*ordered*/, bool /*downstream*/) {
    logUnavailable("the dependency list");
    return nullptr;
}

}  // namespace qm::vessa_sdk::impl
