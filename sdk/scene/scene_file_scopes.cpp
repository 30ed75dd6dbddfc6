/*
 * Constructors save a piece of state and destructors write it back; an unarmed FileInfoRestorer
 * and a QuietNode given null change nothing.
 */
#include "sdk/scene/scene_file_scopes.h"

#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

FileInfoRestorer::FileInfoRestorer(Scene& scene, bool armed)
    : m_scene(scene),
      m_armed(armed),
      m_version(scene.fileVersion()),
      m_time(scene.fileTime()),
      m_comments(scene.fileComments().dup()) {}

FileInfoRestorer::~FileInfoRestorer() {
    if (!m_armed) return;
    m_scene.setFileTime(m_time);
    m_scene.setFileVersion(m_version);
    // Cleared first, or the saved lines would be appended to those added meanwhile.
    m_scene.clearFileComments();
    for (const String& line : m_comments) m_scene.addFileComment(line);
}

QuietNode::QuietNode(Node* node) : m_node(node), m_wasQuiet(node && node->quiet()) {
    if (m_node) m_node->setQuiet(true);
}

QuietNode::~QuietNode() {
    // A nested scope writes back true, so the node stays quiet until the outer one ends.
    if (m_node) m_node->setQuiet(m_wasQuiet);
}

}  // namespace qm::vessa_sdk::impl
