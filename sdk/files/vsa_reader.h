#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corelib/file.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/files/name_store.h"
#include "sdk/files/recent_texts.h"
#include "sdk/files/scene_file_limits.h"
#include "sdk/files/vsa_lexer.h"
#include "sdk/files/vsa_pending.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {
class SceneProgress;
}  // namespace qm::vessa_sdk

// The reader of text scene files: it applies a text to a scene statement by statement. Nodes are
// made or removed and values set at once; connections and node references wait until the whole
// text is read, so they may name nodes declared later. An error stops the read (logged, false);
// what was applied before it stays in the scene.
namespace qm::vessa_sdk::impl {

class Input;
class Node;
class Scene;

bool readVsa(Scene* scene, File file, SceneProgress* progress);
bool parseVsa(Scene* scene, const String& text);

// A path as written ("node.a[2].b", or ".a[2].b" in a block): its bytes, each token's as a
// String of it holds them, and where the names and indices below the node stand in them. One
// serves every statement, keeping its room.
struct VsaPath {
    struct Level {
        TokenKind kind;  // Id or Bracket
        size_t begin;
        size_t size;
    };
    // A path's tokens stand one after the other in the source: while they do, its bytes view
    // them there (a reader has the lexer hold them across refills), else they are gathered in
    // the room.
    Token bytes;
    std::vector<Level> levels;
    bool relative = false;
    size_t nodeNameSize = 0;  // the leading node name of a path that is not relative

    void clear() {
        bytes.text = {};
        levels.clear();
        relative = false;
        nodeNameSize = 0;
    }
    // Appends the token's bytes; names and indices below the node are levels.
    void append(const Token& token, bool level);
    // Appends bytes that do not follow the path's in the source, gathering it in the room.
    void gather(std::string_view added);
    std::string_view text() const { return bytes.text; }
    std::string_view nodeName() const { return text().substr(0, nodeNameSize); }
    std::string_view levelText(size_t i) const {
        return text().substr(levels[i].begin, levels[i].size);
    }
};

// One parsed value or connection statement; one serves every statement of a read, keeping the
// room of its texts from one to the next.
struct VsaAssignment {
    VsaPath target;  // the input's path
    VsaPath source;  // a connection's output path, or the single "null" token
    // The first token of the value (a node reference's name or "null"): its kind and bytes.
    TokenKind valueKind = TokenKind::Eof;
    std::string valueText;
    bool scalar = false;
    bool buffer = false;
    bool connection = false;
    bool reference = false;
    // The parsed value: Null for connections and references. A String's text and a Buffer's data
    // pass to the input that takes the value; `release` frees them when none does.
    Value value;

    VsaAssignment() = default;
    VsaAssignment(const VsaAssignment&) = delete;
    VsaAssignment& operator=(const VsaAssignment&) = delete;
    ~VsaAssignment() { value.clear(); }

    // Empty again for the next statement; the texts keep their room.
    void reset();
    void keepValueToken(const Token& token) {
        valueKind = token.kind;
        valueText.assign(token.text);
    }

    // The value as messages show it: the value token's text, "[]" added for a buffer, cut after
    // 20 characters.
    String foundText() const;
    // The target path as written, with `blockName` put in front of a relative one.
    String targetText(const String& blockName) const;
};

// The state of one read. Errors travel inside it as VsaError, caught by the statement loop.
class VsaReader {
public:
    VsaReader(Scene& scene, Lexer& lexer, SceneProgress* progress);
    ~VsaReader();
    VsaReader(const VsaReader&) = delete;
    VsaReader& operator=(const VsaReader&) = delete;

    // The statement loop and the resolution after it; false after an error (logged).
    bool parse();
    // Sets the scene's file time and version from what the header comments gave; also after a
    // failed read.
    void finish();

private:
    // The last token taken and the three after it; a power of two, so that a place in the ring is
    // a mask, not a division, on every look.
    static constexpr unsigned kRingSize = 4;

    // ---- Look-ahead (vsa_reader.cpp) ----
    void fillRing();
    // Scans the next token into `slot`; an Invalid one stops the read.
    void take(Token& slot);
    void next();
    // The k-th token after the last one taken, k from 1 to 3.
    const Token& peek(unsigned k) const { return m_ring[(m_lastIndex + k) % kRingSize]; }
    const Token& last() const { return m_ring[m_lastIndex]; }
    TokenKind peekKind(unsigned k) const { return peek(k).kind; }
    bool accept(TokenKind kind);
    bool peekKeyword(std::string_view keyword) const;

    // ---- Statements (vsa_reader.cpp) ----
    bool readComment();
    // A directive: its keyword, a name and the end token. Asked before every node statement, so
    // it makes nothing unless all three match; `takeDirective` consumes them, giving the name.
    bool atDirective(std::string_view keyword, TokenKind end) const;
    String takeDirective();
    bool readRemove();
    bool readDefine();
    bool readWith();
    bool readNode();
    bool readAssignment();
    bool readPath(VsaPath& path);
    void readConnection(VsaAssignment& statement);
    void readValue(VsaAssignment& statement);
    void parseDateNumber(const String& text);

    // ---- Values (vsa_values.cpp) ----
    bool readScalar(VsaAssignment& statement);
    bool readBuffer(VsaAssignment& statement);
    bool readReference(VsaAssignment& statement);
    // The vector kind a word before a list names ("vec3", "mat4"), or Null.
    AttrType vectorKind(std::string_view word);

    // ---- Applying statements (vsa_assign.cpp) ----
    void apply(Node* node, VsaAssignment& statement);
    // The statement's input; `made` tells whether the walk created it.
    Input* walk(Node* node, const VsaAssignment& statement, bool& made);
    void assignTo(Input* input, VsaAssignment& statement);
    void assignBuffer(Input* input, VsaAssignment& statement);
    void checkEnum(Input* input, const VsaAssignment& statement) const;
    void resolveConnections();
    void resolveReferences();

    // ---- Messages (vsa_reader.cpp) ----
    // "<category> (<line>,<column>): <text>." at the last consumed token.
    String located(const char* category, const String& text) const;
    [[noreturn]] void fail(const char* category, const String& text) const;
    [[noreturn]] void badToken(const char* expected) const;
    // "PARSE ERROR" at the token that no statement begins with (or that follows a path).
    [[noreturn]] void unrecognizedToken() const;

    Scene& m_scene;
    Lexer& m_lexer;
    SceneProgress* m_progress;
    // Each token is scanned into the room of the one it follows out of the ring.
    Token m_ring[kRingSize];
    unsigned m_lastIndex = 0;
    // Held, so that a node a statement removes never leaves the reader a dangling pointer.
    RefersTo<Node> m_blockNode;
    // Inside the block of a node the reader passes over.
    bool m_skippingBlock = false;
    std::vector<RefersTo<Node>> m_definedNodes;
    // One statement object serves every assignment in turn.
    VsaAssignment m_statement;
    // The Strings of names the node model is handed.
    RecentTexts m_texts;
    // The last word a list followed and its vector kind: a scene writes the same word on every
    // node.
    std::string m_vectorWord;
    AttrType m_vectorType = AttrType_Null;
    // The connections (their source paths as written) and node references (the node's name,
    // empty for "null", kept in the store): only what resolving needs, not the whole statement.
    VsaPending<String> m_pendingConnections;
    VsaPending<const char*> m_pendingReferences;
    NameStore m_referenceNames;
    String m_fileTime;
    static constexpr uint64 kNone = ~uint64{0};
    uint64 m_fileVersion = kNone;
    uint64 m_dateNumber = kNone;
    String m_legacyMarker;
    ArrayGrowthBudget m_growth;
};

}  // namespace qm::vessa_sdk::impl
