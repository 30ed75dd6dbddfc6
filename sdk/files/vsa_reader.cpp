/*
 * Reads VSA scene text, from a file or a string, and applies it to a Scene one statement at a
 * time. Both entry points build a lexer and hand it to a VsaReader, which keeps a ring of
 * look-ahead tokens and picks the kind of each statement from the next few before taking any. Node
 * and "with" statements set the current block, which the assignments starting with a dot then
 * address. Connections and references are resolved after the last statement. A VsaError thrown
 * anywhere on the way ends the read; parse() logs it and returns false, and what was applied
 * before it is not undone here.
 */
#include "sdk/files/vsa_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "corelib/time_stamp.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/vsx_records.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

// What stops a read: its message, logged once by the statement loop.
struct VsaError {
    String message;
};

// Sources of at least this many bytes report a fraction, once every size / step statements.
constexpr uint64 kProgressStepBytes = 20000000;

// Header comments dated before this day come from the format before the current one.
constexpr uint64 kFirstDatedVersion = 20191122;
// Also the version given to a text that has the legacy exporter's marker but neither a version nor
// a date.
constexpr uint64 kLegacyVersion = 20181004;

String afterFirst(const String& text, char c) {
    return text.fromFirst(c).trim();
}

// Empty text counts as no number, so callers can pass on whatever a comment held after its colon.
bool parseDecimal(const String& text, uint64& out) {
    return !text.isEmpty() && String::parse(text, out, String::Decimal);
}

// A token's text for a "%.*s" of a message: as "%s" of a String of it, up to its first NUL.
int printedLength(std::string_view text) {
    // The precision of "%.*s" is an int: a larger size could turn negative, which printf takes as
    // no precision at all, and the text need not end in a NUL.
    return int(std::min<size_t>(stringBytes(text).size(), INT_MAX));
}

}  // namespace

// ---- Entry points ----

namespace {

// finish() runs after a failed parse too, so the scene gets a version and a time either way. The
// lexer must outlive the reader, whose destructor still calls it.
bool runReader(Scene* scene, Lexer& lexer, SceneProgress* progress) {
    if (!scene) return false;
    VsaReader reader(*scene, lexer, progress);
    const bool ok = reader.parse();
    reader.finish();
    return ok;
}

}  // namespace

bool readVsa(Scene* scene, File file, SceneProgress* progress) {
    if (!scene) return false;
    FileLexer lexer(std::move(file));
    return runReader(scene, lexer, progress);
}

bool parseVsa(Scene* scene, const String& text) {
    if (!scene) return false;
    StringLexer lexer(text);
    return runReader(scene, lexer, nullptr);
}

// ---- Statements ----

// Inline in the path's scan, whose every token comes here; gathering is the rare case.
[[gnu::always_inline]] inline void VsaPath::append(const Token& token, bool level) {
    // Of the path's tokens only a bracket can hold a NUL, where a String of it ends.
    const std::string_view added =
        token.kind == TokenKind::Bracket ? stringBytes(token) : token.text;
    std::string_view& text = bytes.text;
    // Recorded before the text grows, as the level starts at the present end. In "box.points[2]",
    // "points" is kept as offset 4, size 6 and "[2]" as offset 10, size 3.
    if (level) levels.push_back({token.kind, text.size(), added.size()});
    // A token's room is scanned into again as the reader goes on; the source's bytes stay.
    const bool inSource = added.data() != token.room.data();
    // The first piece is only viewed in the source, so a path written without gaps need not be
    // copied.
    if (text.empty() && inSource) {
        text = added;
    } else if (inSource && text.data() != bytes.room.data() &&
               added.data() == text.data() + text.size()) {
        // The new piece starts exactly where the view ends, so the view just gets longer. A blank
        // between the two, as in "box .points", breaks this and sends the path to gather().
        text = {text.data(), text.size() + added.size()};
    } else {
        gather(added);
    }
}

void VsaPath::gather(std::string_view added) {
    std::string_view& text = bytes.text;
    // Only the first gathering copies the viewed part; from then on the text already lies in the
    // room.
    if (text.data() != bytes.room.data()) bytes.room.assign(text);
    bytes.room.append(added);
    // Taken anew after every append, since growing can move the room's bytes and leave the old
    // view dangling.
    text = bytes.room;
}

// Shortens the value for a message: 25 characters come out as the first 20 and "...". The "[]" of
// a buffer is added before the cut and counts towards the 20.
String VsaAssignment::foundText() const {
    constexpr uint64 kShown = 20;
    String text = qm::impl::fromBytes(valueText);
    if (buffer) text = text + "[]";
    return text.len() > kShown ? text.left(kShown) + "..." : text;
}

// One statement object serves all assignments, so whatever is not cleared here would carry over
// into the next one.
void VsaAssignment::reset() {
    target.clear();
    source.clear();
    valueKind = TokenKind::Eof;
    valueText.clear();
    scalar = buffer = connection = reference = false;
    value.clear();
    value = Value();
}

// A relative path keeps its leading dot, so block "box" and ".points" join to "box.points" without
// a separator; an empty block name leaves ".points".
String VsaAssignment::targetText(const String& blockName) const {
    if (!target.relative) return qm::impl::fromBytes(target.text());
    return qm::impl::fromBytes(std::string(qm::impl::bytesOf(blockName)).append(target.text()));
}

VsaReader::VsaReader(Scene& scene, Lexer& lexer, SceneProgress* progress)
    : m_scene(scene), m_lexer(lexer), m_progress(progress) {
    // Held tokens keep their texts when a file lexer refills its chunk. The ring and both paths
    // need this, since a statement may run over a chunk edge.
    for (Token& token : m_ring) m_lexer.hold(token);
    m_lexer.hold(m_statement.target.bytes);
    m_lexer.hold(m_statement.source.bytes);
}

// The lexer belongs to the caller and lives on, so it must let go of tokens that are members of
// this reader.
VsaReader::~VsaReader() {
    m_lexer.releaseHeld();
}

// ---- Look-ahead ----

namespace {

// The text of an Invalid token is already the whole message with its position, such as "INVALID
// TOKEN (1,2): ')'", so nothing is added.
[[noreturn, gnu::noinline]] void invalidToken(const Token& token) {
    throw VsaError{qm::impl::fromBytes(token.text)};
}

}  // namespace

// An invalid token stops the read as soon as it enters the look-ahead, even while valid tokens
// before it still wait in the ring.
void VsaReader::take(Token& slot) {
    m_lexer.nextToken(slot);
    if (slot.kind == TokenKind::Invalid) [[unlikely]]
        invalidToken(slot);
}

// Slot 0 stands for the last token taken, though none has been yet; the other slots get the
// look-ahead. This must run before the first peek.
void VsaReader::fillRing() {
    m_lastIndex = 0;
    for (unsigned k = 1; k < kRingSize; ++k) take(m_ring[k]);
}

// The token after the ring's goes into the room of the last one taken.
void VsaReader::next() {
    // With a ring of four, going from index 0 to 1 makes slot 1 the last token and scans the new
    // one into slot 0. The token that was last until now is overwritten, so its text must be used
    // or copied before this call.
    m_lastIndex = (m_lastIndex + 1) % kRingSize;
    take(m_ring[(m_lastIndex + kRingSize - 1) % kRingSize]);
}

// On success the token is last(); on failure nothing is taken, so the caller can try something
// else or report peek(1).
bool VsaReader::accept(TokenKind kind) {
    if (peekKind(1) != kind) return false;
    next();
    return true;
}

bool VsaReader::peekKeyword(std::string_view keyword) const {
    if (peekKind(1) != TokenKind::Id) return false;
    // Lengths first: asked before every statement.
    const std::string_view text = peek(1).text;
    return text.size() == keyword.size() &&
           qm::impl::compareBytes(text.data(), text.size(), keyword.data(), keyword.size(), true) ==
               0;
}

// ---- Messages ----

String VsaReader::located(const char* category, const String& text) const {
    // Gives the position of the last token taken, whereas unrecognizedToken() and badToken() point
    // at the next one.
    return String::format("%s (%lld,%lld): %s.", category, static_cast<long long>(last().line),
                          static_cast<long long>(last().column), text.buf());
}

void VsaReader::fail(const char* category, const String& text) const {
    throw VsaError{located(category, text)};
}

void VsaReader::unrecognizedToken() const {
    const Token& found = peek(1);
    throw VsaError{String::format(
        "PARSE ERROR (%lld,%lld): unrecognized token '%.*s'..", static_cast<long long>(found.line),
        static_cast<long long>(found.column), printedLength(found.text), found.text.data())};
}

void VsaReader::badToken(const char* expected) const {
    const Token& found = peek(1);
    throw VsaError{String::format("BAD TOKEN (%lld,%lld): expected '%s', found '%.*s'.",
                                  static_cast<long long>(found.line),
                                  static_cast<long long>(found.column), expected,
                                  printedLength(found.text), found.text.data())};
}

// ---- The statement loop ----

bool VsaReader::parse() {
    try {
        fillRing();
        const uint64 size = m_lexer.size();
        // A source of 50,000,000 bytes gives step 2, a report at every second statement. Below
        // 20,000,000 the step is 0 and only the -1.0 is sent; the test in the loop must then come
        // before the modulo, which would divide by zero.
        const uint64 step = size / kProgressStepBytes;
        if (m_progress) m_progress->onProgress("Reading VSA", step != 0 ? 0.0 : -1.0);
        for (uint64 statement = 0; peekKind(1) != TokenKind::Eof; ++statement) {
            if (m_progress && size != 0 && step != 0 && statement % step == 0) {
                m_progress->onProgress("Reading VSA", double(m_lexer.position()) / double(size));
            }
            // Most statements are a block's assignments, which alone start with a dot.
            const bool known = peekKind(1) == TokenKind::Dot
                                   ? readAssignment()
                                   : readComment() || readRemove() || readDefine() || readWith() ||
                                         readNode() || readAssignment();
            if (!known) unrecognizedToken();
        }
        if (m_progress) m_progress->onProgress("Resolving connections", -1.0);
        // Left until the end of the text, because a statement may name a node that only a later
        // one makes.
        resolveConnections();
        if (m_progress) m_progress->onProgress("Resolving references", -1.0);
        resolveReferences();
        return true;
    } catch (const VsaError& error) {
        // Passed through "%s" because the message can quote source text, whose percent signs must
        // not be read as formats.
        logError("%s", error.message.buf());
        return false;
    }
}

bool VsaReader::readComment() {
    if (!accept(TokenKind::Comment)) return false;
    const String comment = qm::impl::fromBytes(last().text).trim();
    if (comment.startsWith("# version:", true)) {
        uint64 version = 0;
        if (parseDecimal(afterFirst(comment, ':'), version)) {
            m_fileVersion = version;
            m_scene.setFileVersion(version);
        } else {
            // The version stays unset, so finish() still falls back on a date or the legacy
            // marker.
            logWarning("Failed to parse VSA version comment: %s", comment.buf());
        }
    } else if (comment.startsWith("# time:", true)) {
        const String time = afterFirst(comment, ':');
        if (!time.isEmpty()) {
            m_fileTime = time;
            m_scene.setFileTime(time);
        }
    } else if (comment.startsWith("# vessa scene - ", true)) {
        // This prefix must be tried before the shorter "# vessa scene", which would match it as
        // well. The date is written year first and is turned round for parseDateNumber():
        // "2019-11-05T..." becomes "05-11-2019" and then 20191105.
        const StringVector parts = comment.fromFirst('-').toFirst('T').trim().split('-', true);
        if (parts.size() == 3) parseDateNumber(parts[2] + "-" + parts[1] + "-" + parts[0]);
    } else if (comment.startsWith("# vessa scene", true)) {
        // The current header line says nothing more.
    } else if (comment.startsWith("# legacy exporter 2017", true)) {
        m_legacyMarker = comment;
    } else if (comment.startsWith("# ", true)) {
        // Tried last, since "# " also begins the comments tested above. Of two words the first may
        // be a date, as in "# 05-11-2019 10:30".
        const StringVector words = afterFirst(comment, '#').split(' ', true);
        if (words.size() == 2) parseDateNumber(words[0]);
    }
    m_scene.addFileComment(comment);
    return true;
}

// Day-month-year (as written) into the number year, month, day joined.
void VsaReader::parseDateNumber(const String& text) {
    const StringVector parts = text.split('-');
    if (parts.size() != 3) return;
    uint64 unused = 0;
    for (const String& part : parts) {
        // One part that is no number drops the whole date, and a date found earlier stays in
        // force.
        if (!parseDecimal(part, unused)) return;
    }
    uint64 date = 0;
    if (parseDecimal(parts[2] + parts[1] + parts[0], date)) m_dateNumber = date;
}

bool VsaReader::atDirective(std::string_view keyword, TokenKind end) const {
    // Takes no token, so a mismatch leaves the statement whole for the next kind to try. The cheap
    // kind tests come before the keyword's text is compared.
    return peekKind(3) == end && peekKind(2) == TokenKind::Id && peekKeyword(keyword);
}

String VsaReader::takeDirective() {
    // Copied before the three steps over keyword, name and end mark, which scan new tokens into
    // the ring's slots.
    String name = m_texts.of(peek(2).text);
    for (int i = 0; i < 3; ++i) next();
    return name;
}

bool VsaReader::readRemove() {
    if (!atDirective("remove", TokenKind::Semicolon)) return false;
    const String name = takeDirective();
    m_scene.removeNode(name);
    // Statements of a block whose node went address no node.
    if (m_blockNode && m_blockNode->name() == name &&
        m_scene.findNode(name) != m_blockNode.impl()) {
        // A following assignment that starts with a dot then fails with "'with' node not set".
        m_blockNode = nullptr;
    }
    return true;
}

bool VsaReader::readDefine() {
    if (!atDirective("define", TokenKind::Semicolon)) return false;
    const String name = takeDirective();
    interfaces::INode* node = m_scene.findNode(name);
    if (!node) node = m_scene.defineNode(name);
    // A node that existed already is listed too, so that a later "with" can find it by its type.
    m_definedNodes.push_back(static_cast<Node*>(node));
    return true;
}

bool VsaReader::readWith() {
    if (!atDirective("with", TokenKind::Colon)) return false;
    const String name = takeDirective();
    m_skippingBlock = false;
    m_blockNode = static_cast<Node*>(m_scene.findNode(name));
    // The name did not match a node, so it is tried as the type of a defined node, the latest
    // first. If that fails too there is no error yet; it comes with the first relative assignment.
    for (auto it = m_definedNodes.rbegin(); !m_blockNode && it != m_definedNodes.rend(); ++it) {
        if (*it && (*it)->type() == name) m_blockNode = *it;
    }
    return true;
}

// Must be asked after remove, define and with: "remove box;" and "with box:" have the same shape
// of two names and an end mark, and would be read as nodes here.
bool VsaReader::readNode() {
    const TokenKind end = peekKind(3);
    if (peekKind(1) != TokenKind::Id || peekKind(2) != TokenKind::Id ||
        (end != TokenKind::Semicolon && end != TokenKind::Colon)) {
        return false;
    }
    next();
    // Copied now, as the next step scans a new token into this one's slot.
    const String type = m_texts.of(last().text);
    next();
    // Node names seldom repeat in the statements that make them: no slot of the recent texts.
    const String name = qm::impl::fromBytes(last().text);
    next();
    if (name == kTakeOwnershipNode) {
        // Marks a scene whose copies take over the host's buffers: the library marks its own
        // nested scenes so, and a file must not. Its statements are passed over too.
        logWarning("Skipped node %s: the name is reserved.", name.buf());
        if (end == TokenKind::Colon) m_blockNode = nullptr;
        m_skippingBlock = end == TokenKind::Colon;
        return true;
    }
    if (end == TokenKind::Colon) m_skippingBlock = false;
    interfaces::INode* node = m_scene.findNode(name);
    // An existing node of that name is used as it is, and the type written here is then ignored.
    // Only the colon form makes it the current block; "mesh box;" leaves the open block alone.
    if (!node) node = m_scene.createNode(type, name, String());
    if (end == TokenKind::Colon) m_blockNode = static_cast<Node*>(node);
    return true;
}

// ---- Assignments ----

bool VsaReader::readPath(VsaPath& path) {
    if (peekKind(1) == TokenKind::Id && peekKind(2) == TokenKind::Dot &&
        peekKind(3) == TokenKind::Id) {
        next();
        path.append(last(), false);
        // Zero unless set here, where the text holds just the node's name: 3 for "box.points".
        path.nodeNameSize = path.text().size();
    } else if (peekKind(1) == TokenKind::Dot && peekKind(2) == TokenKind::Id) {
        path.relative = true;
    } else {
        // Nothing has been taken or appended at this point, which lets callers treat false as "no
        // path here".
        return false;
    }
    next();
    path.append(last(), false);
    next();
    path.append(last(), true);
    // Levels below the node: the first name, then each bracket and each further name.
    for (uint64 levels = 2;; ++levels) {
        if (accept(TokenKind::Bracket)) {
            path.append(last(), true);
        } else if (peekKind(1) == TokenKind::Dot && peekKind(2) == TokenKind::Id) {
            next();
            path.append(last(), false);
            next();
            path.append(last(), true);
        } else {
            return true;
        }
        // The counter is the number of the level just added, so a path of exactly the maximum
        // depth passes and one level more fails.
        if (levels > kMaxInputPathDepth) {
            fail("PARSE ERROR",
                 String::format("input path nests deeper than %llu levels",
                                static_cast<unsigned long long>(kMaxInputPathDepth)));
        }
    }
}

bool VsaReader::readAssignment() {
    VsaAssignment& statement = m_statement;
    statement.reset();
    if (!readPath(statement.target)) return false;
    if (peekKind(1) == TokenKind::Pipe) {
        readConnection(statement);
    } else if (peekKind(1) == TokenKind::Equals) {
        readValue(statement);
    } else {
        unrecognizedToken();
    }

    const bool relative = statement.target.relative;
    // Checked only after the statement is read to its end, so skipped statements must still be
    // well formed. It comes before the node lookup, which would fail for a skipped block that has
    // no node.
    if ((relative && m_skippingBlock) ||
        (!relative && statement.target.nodeName() == kTakeOwnershipNode)) {
        return true;
    }
    Node* node = nullptr;
    if (relative) {
        node = m_blockNode.impl();
        if (!node) {
            fail("PARSE ERROR", String::format("'with' node not set (input: %s)",
                                               statement.targetText(String()).buf()));
        }
    } else {
        node = static_cast<Node*>(m_scene.findNode(m_texts.of(statement.target.nodeName())));
        if (!node) {
            fail("PARSE ERROR",
                 String::format("node '%s' not found ", statement.targetText(String()).buf()));
        }
    }
    apply(node, statement);
    return true;
}

void VsaReader::readConnection(VsaAssignment& statement) {
    next();  // the "|"
    if (!accept(TokenKind::Equals)) badToken("=");
    // A null source is kept as plain text without levels, in place of a path.
    if (accept(TokenKind::Null)) {
        statement.source.append(last(), false);
    } else if (!readPath(statement.source)) {
        badToken("(null|path)");
    }
    if (!accept(TokenKind::Semicolon)) badToken(";");
    statement.connection = true;
}

void VsaReader::readValue(VsaAssignment& statement) {
    next();  // the "="
    // The order counts: readReference() takes any name or null, so it is asked only once the other
    // two have declined.
    if (!(readScalar(statement) || readBuffer(statement) || readReference(statement))) {
        badToken("(scalar|buffer|reference)");
    }
    if (!accept(TokenKind::Semicolon)) badToken(";");
}

bool VsaReader::readReference(VsaAssignment& statement) {
    if (peekKind(1) != TokenKind::Id && peekKind(1) != TokenKind::Null) return false;
    next();
    statement.keepValueToken(last());
    statement.reference = true;
    return true;
}

// ---- Finish ----

void VsaReader::finish() {
    if (m_fileTime.isEmpty())
        m_scene.setFileTime(sys::Time::strftime(sys::Time::Fmt_Iso8601, true));
    // A version comment wins over a date, a date over the legacy marker, and a text with none of
    // them gets the current version.
    if (m_fileVersion != kNone) return;
    if (m_dateNumber == kNone) {
        m_scene.setFileVersion(m_legacyMarker.isEmpty() ? kVsxFileVersion : kLegacyVersion);
    } else {
        // 20191105 lies before the first dated version and becomes 20181004, while 20200310 is
        // kept as it is.
        m_scene.setFileVersion(m_dateNumber < kFirstDatedVersion ? kLegacyVersion : m_dateNumber);
    }
}

}  // namespace qm::vessa_sdk::impl
