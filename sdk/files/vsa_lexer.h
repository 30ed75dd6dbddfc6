#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corelib/ds_vector.h"
#include "corelib/file.h"
#include "corelib/string.h"
#include "corelib/types.h"

// Tokens of the text scene format. The lexer never throws and never logs: problems come back as
// Eof and Invalid tokens whose text is the message.
namespace qm::vessa_sdk::impl {

enum class TokenKind : int32 {
    Eof = 0,
    Invalid = 1,
    Id = 2,
    Int = 3,
    Real = 4,
    Comment = 5,
    Brace = 6,
    Paren = 7,
    Bracket = 8,
    String = 9,
    Dot = 15,
    Comma = 16,
    Colon = 17,
    Semicolon = 18,
    Apostrophe = 19,
    Slash = 21,
    Backslash = 22,
    Equals = 29,
    Plus = 30,
    Star = 32,
    Pipe = 33,
    True = 35,
    False = 36,
    Null = 37,
};

struct Token {
    TokenKind kind = TokenKind::Eof;
    // The bytes as scanned (keywords in lower case); for Eof and Invalid the message. Most texts
    // are the source's bytes where they stand in the lexer's window, so that scanning copies
    // nothing; a text built or gathered across refills lies in `room`, a fixed one in a constant.
    // A view of the window holds until the lexer next refills it, unless the token is one the
    // lexer holds (`hold`), which it moves into its room first.
    std::string_view text;
    // One-character tokens stand at the character consumed before them; longer tokens at their
    // last character; Eof and Invalid at the last character consumed.
    int64 line = 0;
    int64 column = 0;
    // Keeps its capacity from one token to the next (unless it held a long list), so that a
    // reader that reuses its tokens scans without allocating.
    std::string room;

    Token() = default;
    // The text may view the token's own room: a copy would view another's.
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
};

// The bytes a String of the token's text holds: those before its first NUL, which only
// brackets, strings and comments can carry.
inline std::string_view stringBytes(std::string_view text) {
    return text.substr(0, text.find('\0'));
}
inline std::string_view stringBytes(const Token& token) {
    return stringBytes(token.text);
}

// Scans one source into tokens, one `nextToken` at a time. The bytes come through a window that
// a subclass refills, so a character costs no virtual call, and runs of blanks, names and
// numbers are taken a window at a time. A byte 0xFF ends the input wherever it stands.
// Positions are 64-bit, so texts beyond 2 GiB keep counting right.
class Lexer {
public:
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;
    virtual ~Lexer() = default;

    // Where the source stands and how long it is, for progress; 0 when the source can't say.
    virtual uint64 position() const { return 0; }
    virtual uint64 size() const { return 0; }

    // The next token, scanned into `token` over whatever it held.
    void nextToken(Token& token);
    // A token whose text must outlive refills of the window (a reader's look-ahead, a text it
    // gathers from tokens): before each refill the lexer moves the held texts that view the
    // window into their rooms. It holds the token until `releaseHeld`.
    void hold(Token& token) { m_held.push_back(&token); }
    void releaseHeld() { m_held.clear(); }

    int64 count() const { return m_count; }
    int64 line() const { return m_line; }
    int64 column() const { return m_column; }

protected:
    static constexpr unsigned char kEnd = 0xFF;

    Lexer() = default;
    // Reads the first byte into the lookahead; subclasses call it once their window can fill.
    void start() { m_lookahead = nextByte(); }
    // Bytes not yet handed out, for `position`.
    uint64 windowLeft() const { return uint64(m_windowEnd - m_window); }
    // Points the window at the next bytes of the source; false at its end.
    virtual bool refill(const unsigned char*& begin, const unsigned char*& end) = 0;

private:
    struct ListRules;

    unsigned char nextByte() {
        if (m_window == m_windowEnd && !refillWindow()) return kEnd;
        return *m_window++;
    }
    // Moves the texts that view the window into their rooms, then refills it.
    bool refillWindow();
    void moveIntoRoom(Token& token) const;
    // A lookahead the window gave stands just before the window's next byte, so a run copies
    // from there at once.
    const char* lookaheadOn() const { return reinterpret_cast<const char*>(m_window - 1); }
    unsigned char getChar();
    // Consumes the lookahead and the window's bytes before `end`, none a line feed, then takes
    // the next lookahead.
    void consumeRun(const unsigned char* end);
    // The same for bytes that may hold line feeds.
    void consumeThrough(const unsigned char* end);
    // The lookahead and the characters of the class after it: a view of the window when the
    // run ends inside it, else gathered in the room a window at a time.
    void scanRun(Token& token, unsigned char charClass);
    // Views the window from the lookahead to just before `end` (inside the window) and consumes
    // those bytes, none a line feed.
    void viewRun(Token& token, const unsigned char* end);
    // Appends the numbers of a list from the lookahead on, with the single blanks between them.
    void appendNumbers(std::string& text);
    void skipBlanks();

    void finish(Token& token, TokenKind kind) const;
    void punctuation(Token& token, TokenKind kind);
    void unexpectedEnd(Token& token, const char* what) const;
    void invalid(Token& token, const char* list, unsigned char c) const;
    void scanComment(Token& token);
    bool scanInWindow(Token& token);
    void scanIdentifier(Token& token);
    void finishIdentifier(Token& token) const;
    void scanNumber(Token& token);
    void finishNumber(Token& token) const;
    void scanString(Token& token);
    void scanBracketList(Token& token);
    void scanList(Token& token, const ListRules& rules);

    // The token being scanned and those held: the texts a refill must not take away.
    Token* m_scanning = nullptr;
    std::vector<Token*> m_held;
    unsigned char m_current = 0;
    unsigned char m_lookahead = kEnd;
    int64 m_count = 0;
    int64 m_line = 1;
    int64 m_column = 0;
    const unsigned char* m_windowBegin = nullptr;
    const unsigned char* m_window = nullptr;
    const unsigned char* m_windowEnd = nullptr;
};

// Tokens of an open file, read in chunks through the file's own buffer.
class FileLexer final : public Lexer {
public:
    // Large enough that the file's own buffer is the only copy that costs.
    static constexpr uint64 kChunkBytes = 64 * 1024;

    explicit FileLexer(File file);

    uint64 position() const override { return m_file.pos() - windowLeft(); }
    uint64 size() const override { return m_file.len(); }

private:
    bool refill(const unsigned char*& begin, const unsigned char*& end) override;

    File m_file;
    ds::Vector<unsigned char> m_chunk;
};

// Tokens of a text held in memory; it reports no progress.
class StringLexer final : public Lexer {
public:
    explicit StringLexer(String text);

private:
    bool refill(const unsigned char*& begin, const unsigned char*& end) override;

    String m_text;
    bool m_given = false;
};

}  // namespace qm::vessa_sdk::impl
