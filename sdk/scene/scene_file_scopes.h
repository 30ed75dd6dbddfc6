#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// Scope objects of the scene's file operations; each undoes its change on every exit path.
namespace qm::vessa_sdk::impl {

class Node;
class Scene;

// Sets a busy flag (a bool, or an atomic one that other threads read) for the scope and then
// writes back what it held.
template <class Flag>
class FlagRestorer {
public:
    explicit FlagRestorer(Flag& flag) : m_flag(flag), m_saved(flag) { flag = true; }
    ~FlagRestorer() { m_flag = m_saved; }
    FlagRestorer(const FlagRestorer&) = delete;
    FlagRestorer& operator=(const FlagRestorer&) = delete;

private:
    Flag& m_flag;
    bool m_saved;
};

// Writes `saved` into the text when the scope ends.
class LocationRestorer {
public:
    LocationRestorer(String& location, const String& saved)
        : m_location(location), m_saved(saved) {}
    ~LocationRestorer() { m_location = m_saved; }
    LocationRestorer(const LocationRestorer&) = delete;
    LocationRestorer& operator=(const LocationRestorer&) = delete;

private:
    String& m_location;
    String m_saved;
};

// Saves the scene's file version, time and comments; when armed, puts them back.
class FileInfoRestorer {
public:
    FileInfoRestorer(Scene& scene, bool armed);
    ~FileInfoRestorer();
    FileInfoRestorer(const FileInfoRestorer&) = delete;
    FileInfoRestorer& operator=(const FileInfoRestorer&) = delete;

private:
    Scene& m_scene;
    bool m_armed;
    uint64 m_version;
    String m_time;
    StringVector m_comments;
};

// Keeps one node's own notifications quiet for the scope.
class QuietNode {
public:
    explicit QuietNode(Node* node);
    ~QuietNode();
    QuietNode(const QuietNode&) = delete;
    QuietNode& operator=(const QuietNode&) = delete;

private:
    Node* m_node;
    bool m_wasQuiet;
};

}  // namespace qm::vessa_sdk::impl
