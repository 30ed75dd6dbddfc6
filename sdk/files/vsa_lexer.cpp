#include "sdk/files/vsa_lexer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <string_view>

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

namespace {

// Character classes by table: the scanners ask several of them for every byte of a list that
// may be hundreds of megabytes long.
enum CharClass : unsigned char {
    kBlank = 1,
    kIdentifier = 2,
    kNumber = 4,
    // The blanks a run of them passes over: all but the byte 0xFF, which ends the input.
    kSkipped = 8,
};

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (c == ' ' || c < 0x20 || c > 0x7E) classes[c] |= kBlank;
        if ((classes[c] & kBlank) && c != 0xFF) classes[c] |= kSkipped;
        if (letter || digit || c == '_') classes[c] |= kIdentifier;
        // Digits, the hexadecimal letters (which bring the exponent and the "f" suffix) and the
        // signs, point and letters of "nan", "inf" and the unsigned suffix.
        for (char extra : std::string_view("+-.INUinu")) {
            if (c == extra) classes[c] |= kNumber;
        }
        if (hex) classes[c] |= kNumber;
    }
    return classes;
}();

bool isBlank(unsigned char c) {
    return kClasses[c] & kBlank;
}

bool isNumberChar(unsigned char c) {
    return kClasses[c] & kNumber;
}

bool isPrintableNonSpace(unsigned char c) {
    return !isBlank(c);
}

// Where the bracket from `open` ends when it holds what an index does ("[*]", "[12]"): the
// byte of its "]" before `end`, else null.
const unsigned char* plainBracketEnd(const unsigned char* open, const unsigned char* end) {
    const auto plain = [](unsigned char c) {
        return String::isDigit(char(c)) || c == '*' || c == '[' || c == ' ';
    };
    const unsigned char* c = open + 1;
    while (c != end && plain(*c)) ++c;
    return c != end && *c == ']' ? c : nullptr;
}

// Where the list from `open` ends when it is written as the lexer gives it, numbers with single
// blanks between them and no inner delimiters ("(1 0 2.5)"): the byte of `close` before `end`,
// else null.
const unsigned char* plainListEnd(const unsigned char* open, const unsigned char* end,
                                  unsigned char close) {
    const unsigned char* c = open + 1;
    // Whole numbers and single blanks, the bulk of a transform's list, eight bytes at a time: a
    // word is taken when it holds digits and blanks only, no blank beside another, nor first in
    // the list. The bytes from the first word not taken go one by one, from the blank that ends
    // the last word taken, if one does.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64 kOnes = 0x0101010101010101;
        constexpr uint64 kHigh = kOnes * 0x80;
        bool endsWithBlank = true;  // as if before the list, where no blank may stand
        for (uint64 word = 0; end - c >= 8; c += 8) {
            std::memcpy(&word, c, sizeof word);
            const uint64 low = word & ~kHigh;  // seven bits a byte: no sum below carries
            const uint64 digits =
                (low + kOnes * (0x80 - '0')) & ~(low + kOnes * (0x7F - '9')) & ~word & kHigh;
            const uint64 notBlank = low ^ (kOnes * ' ');
            const uint64 blanks = ~((notBlank + kOnes * 0x7F) | notBlank) & ~word & kHigh;
            if ((digits | blanks) != kHigh || (blanks & (blanks << 8)) ||
                ((blanks & 0x80) && endsWithBlank))
                break;
            endsWithBlank = blanks >> 63;
        }
        if (c != open + 1 && endsWithBlank) --c;
    }
    for (;;) {
        while (c != end && isNumberChar(*c)) ++c;
        if (end - c < 2 || c[0] != ' ' || c == open + 1 || !isNumberChar(c[1])) break;
        ++c;
    }
    return c != end && *c == close ? c : nullptr;
}

// The room of a long list is not kept for the short tokens that follow it.
std::string& emptyRoom(Token& token) {
    constexpr size_t kKeptRoom = 4096;
    if (token.room.capacity() > kKeptRoom)
        std::string().swap(token.room);
    else
        token.room.clear();
    return token.room;
}

// The text built in the room, viewed once the room no longer grows.
void viewRoom(Token& token) {
    token.text = token.room;
}

constexpr TokenKind punctuationKind(unsigned char c) {
    switch (c) {
        case '.':
            return TokenKind::Dot;
        case ',':
            return TokenKind::Comma;
        case ':':
            return TokenKind::Colon;
        case ';':
            return TokenKind::Semicolon;
        case '\'':
            return TokenKind::Apostrophe;
        case '/':
            return TokenKind::Slash;
        case '\\':
            return TokenKind::Backslash;
        case '=':
            return TokenKind::Equals;
        case '+':
            return TokenKind::Plus;
        case '*':
            return TokenKind::Star;
        case '|':
            return TokenKind::Pipe;
        default:
            return TokenKind::Invalid;
    }
}

// How a token starts, for the scan within the window to tell at one look.
enum class Start : unsigned char { Other, Identifier, Number, Punctuation, Bracket, Paren, Brace };

constexpr std::array<Start, 256> kStarts = [] {
    std::array<Start, 256> starts{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letter || c == '_') starts[c] = Start::Identifier;
        if (c == '-' || (c >= '0' && c <= '9')) starts[c] = Start::Number;
        if (punctuationKind(static_cast<unsigned char>(c)) != TokenKind::Invalid)
            starts[c] = Start::Punctuation;
        if (c == '[') starts[c] = Start::Bracket;
        if (c == '(') starts[c] = Start::Paren;
        if (c == '{') starts[c] = Start::Brace;
    }
    return starts;
}();

struct Keyword {
    std::string_view text;
    TokenKind kind;
};
constexpr Keyword kKeywords[] = {{"true", TokenKind::True},
                                 {"false", TokenKind::False},
                                 {"null", TokenKind::Null},
                                 // A NaN without its sign starts like a word.
                                 {"nan", TokenKind::Real}};
constexpr size_t kLongestKeyword = [] {
    size_t longest = 0;
    for (const Keyword& keyword : kKeywords) longest = std::max(longest, keyword.text.size());
    return longest;
}();

// The keyword of each length and first letter, -1 for none: no two share both.
constexpr auto kKeywordsByShape = [] {
    std::array<std::array<int, 26>, kLongestKeyword + 1> shapes{};
    for (auto& letters : shapes) letters.fill(-1);
    for (size_t i = 0; i < std::size(kKeywords); ++i)
        shapes[kKeywords[i].text.size()][size_t(kKeywords[i].text.front() - 'a')] = int(i);
    return shapes;
}();

}  // namespace

// What tells a brace list from a parenthesis list: its delimiters, the separators that stand
// between numbers, and the names in its messages.
struct Lexer::ListRules {
    TokenKind kind;
    unsigned char open;
    unsigned char close;
    const char* separators;  // printable separators besides the blanks
    const char* eofName;
    const char* invalidName;
};

namespace {
constexpr char kBraceSeparators[] = "()[],";
constexpr char kParenSeparators[] = "{}[],";
}  // namespace

unsigned char Lexer::getChar() {
    if (m_current == '\n') {
        ++m_line;
        m_column = 1;
    } else {
        ++m_column;
    }
    m_current = m_lookahead;
    ++m_count;
    m_lookahead = nextByte();
    return m_current;
}

// Names and numbers hold no line feed: the lookahead and the window's bytes before `end` move
// the position as getChar would, at once.
void Lexer::consumeRun(const unsigned char* end) {
    const int64 taken = 1 + (end - m_window);
    if (m_current == '\n') {
        ++m_line;
        m_column = taken;
    } else {
        m_column += taken;
    }
    m_count += taken;
    m_current = end[-1];
    m_window = end;
    m_lookahead = nextByte();
}

bool Lexer::refillWindow() {
    if (m_scanning) moveIntoRoom(*m_scanning);
    for (Token* token : m_held) moveIntoRoom(*token);
    if (!refill(m_window, m_windowEnd)) return false;
    m_windowBegin = m_window;
    return true;
}

void Lexer::moveIntoRoom(Token& token) const {
    const char* text = token.text.data();
    const auto* begin = reinterpret_cast<const char*>(m_windowBegin);
    const auto* end = reinterpret_cast<const char*>(m_windowEnd);
    // Pointers into different objects compare in std::less's total order only.
    if (std::less_equal<const char*>()(begin, text) && std::less<const char*>()(text, end)) {
        token.room.assign(token.text);
        viewRoom(token);
    }
}

void Lexer::viewRun(Token& token, const unsigned char* end) {
    token.text = {lookaheadOn(), size_t(end - m_window) + 1};
    consumeRun(end);
}

// Names, numbers and blanks are the bulk of every scene text: their runs go over the window at
// once. A byte 0xFF belongs to no class but the blanks, and no run passes it.
void Lexer::scanRun(Token& token, unsigned char charClass) {
    const unsigned char* end = m_window;
    while (end != m_windowEnd && (kClasses[*end] & charClass)) ++end;
    if (end != m_windowEnd) return viewRun(token, end);
    // The run may go on in the next window.
    std::string& room = emptyRoom(token);
    do {
        end = m_window;
        while (end != m_windowEnd && (kClasses[*end] & charClass)) ++end;
        room.append(lookaheadOn(), size_t(end - m_window) + 1);
        consumeRun(end);
    } while (kClasses[m_lookahead] & charClass);
    viewRoom(token);
}

// As getChar for each byte, without a refill test per byte.
void Lexer::consumeThrough(const unsigned char* end) {
    unsigned char previous = m_current;
    const auto step = [&](unsigned char c) {
        if (previous == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        previous = c;
    };
    step(m_lookahead);
    for (const unsigned char* c = m_window; c != end; ++c) step(*c);
    m_count += 1 + (end - m_window);
    m_current = previous;
    m_window = end;
    m_lookahead = nextByte();
}

// A list's numbers and the single blanks between them come out as they stand: a run of them
// goes over the window at once, as a run of names does.
void Lexer::appendNumbers(std::string& text) {
    do {
        const unsigned char* end = m_window;
        for (;;) {
            while (end != m_windowEnd && isNumberChar(*end)) ++end;
            if (m_windowEnd - end < 2 || end[0] != ' ' || !isNumberChar(end[1])) break;
            end += 2;
        }
        text.append(lookaheadOn(), size_t(end - m_window) + 1);
        consumeRun(end);
    } while (isNumberChar(m_lookahead));
}

// Most runs of blanks lie within a line: those move the position as a run of names does. The
// columns a writer aligns its values in are long runs of spaces: they go eight bytes at a time.
void Lexer::skipBlanks() {
    constexpr uint64 kEightSpaces = 0x2020202020202020;
    while (m_lookahead != kEnd && isBlank(m_lookahead)) {
        const unsigned char* end = m_window;
        bool lineFeed = m_lookahead == '\n';
        for (uint64 word = 0; m_windowEnd - end >= 8; end += 8) {
            std::memcpy(&word, end, sizeof word);
            if (word != kEightSpaces) break;
        }
        for (; end != m_windowEnd && (kClasses[*end] & kSkipped); ++end) lineFeed |= *end == '\n';
        lineFeed ? consumeThrough(end) : consumeRun(end);
    }
}

// Inline: it ends the scan of nearly every name.
[[gnu::always_inline]] inline void Lexer::finishIdentifier(Token& token) const {
    const std::string_view text = token.text;
    // The one keyword a name's length and first letter leave, if any: nearly every identifier of
    // a scene is no keyword, and many a name is as long as one.
    const unsigned letter = unsigned(text.front() | 0x20) - 'a';  // ASCII lower case
    const int index = text.size() < kKeywordsByShape.size() && letter < 26
                          ? kKeywordsByShape[text.size()][letter]
                          : -1;
    const Keyword* keyword = index < 0 ? nullptr : &kKeywords[index];
    if (keyword && qm::impl::compareBytes(text.data(), text.size(), keyword->text.data(),
                                          keyword->text.size(), true) == 0) {
        token.text = keyword->text;
        return finish(token, keyword->kind);
    }
    finish(token, TokenKind::Id);
}

// The blanks, names, numbers and punctuation of a scene text, while the window holds them and the
// byte after them: the position moves in locals and is stored once. What else comes, or what
// reaches the window's end, the scanners below take from where the blanks end.
[[gnu::always_inline]] inline bool Lexer::scanInWindow(Token& token) {
    constexpr uint64 kEightSpaces = 0x2020202020202020;
    const unsigned char* p = m_window - 1;  // the lookahead
    const unsigned char* const end = m_windowEnd;
    int64 line = m_line;
    int64 column = m_column;
    unsigned char current = m_current;
    // As getChar for the bytes from p to `to`, none a line feed.
    const auto consume = [&](const unsigned char* to) __attribute__((always_inline)) {
        const int64 taken = to - p;
        if (current == '\n') {
            ++line;
            column = taken;
        } else {
            column += taken;
        }
        current = to[-1];
        p = to;
    };
    for (;;) {
        if (*p == '\n') {
            if (current == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
            current = '\n';
            if (++p == end) return false;
        } else if (*p == ' ') {
            // The columns a writer aligns its values in are long runs of spaces.
            const unsigned char* to = p + 1;
            for (uint64 word = 0; end - to >= 8; to += 8) {
                std::memcpy(&word, to, sizeof word);
                if (word != kEightSpaces) break;
            }
            while (to != end && *to == ' ') ++to;
            if (to == end) return false;
            consume(to);
        } else {
            break;
        }
    }
    // Stores the position with the byte at `next` as the lookahead.
    const auto store = [&](const unsigned char* next) __attribute__((always_inline)) {
        m_count += next - (m_window - 1);
        m_line = line;
        m_column = column;
        m_current = current;
        m_window = next + 1;
        m_lookahead = *next;
    };
    const unsigned char c = *p;
    const Start start = kStarts[c];
    if (start == Start::Identifier || start == Start::Number) {
        const unsigned char charClass = start == Start::Identifier ? kIdentifier : kNumber;
        const unsigned char* to = p + 1;
        while (to != end && (kClasses[*to] & charClass)) ++to;
        if (to != end) {
            token.text = {reinterpret_cast<const char*>(p), size_t(to - p)};
            consume(to);
            store(to);
            start == Start::Identifier ? finishIdentifier(token) : finishNumber(token);
            return true;
        }
    } else if (start == Start::Punctuation && p + 1 != end) {
        token.text = {reinterpret_cast<const char*>(p), 1};
        token.kind = punctuationKind(c);
        token.line = line;
        token.column = column;
        consume(p + 1);
        store(p);
        return true;
    } else if (start == Start::Bracket || start == Start::Paren || start == Start::Brace) {
        const unsigned char* close = start == Start::Bracket ? plainBracketEnd(p, end)
                                     : start == Start::Paren ? plainListEnd(p, end, ')')
                                                             : plainListEnd(p, end, '}');
        if (close && close + 1 != end) {
            token.text = {reinterpret_cast<const char*>(p), size_t(close + 1 - p)};
            consume(close + 1);
            store(p);
            finish(token, start == Start::Bracket ? TokenKind::Bracket
                          : start == Start::Paren ? TokenKind::Paren
                                                  : TokenKind::Brace);
            return true;
        }
    }
    store(p);
    return false;
}

void Lexer::nextToken(Token& token) {
    token.text = {};
    m_scanning = &token;
    if (m_lookahead != kEnd && scanInWindow(token)) return;
    // Many tokens follow the one before at once ("children[*]", "mesh0;").
    if (isBlank(m_lookahead)) skipBlanks();
    const unsigned char c = m_lookahead;
    if (c == kEnd) {
        token.text = "EOF";
        return finish(token, TokenKind::Eof);
    }
    switch (c) {
        case '"':
            return scanString(token);
        case '#':
            return scanComment(token);
        case '(':
            return scanList(token,
                            {TokenKind::Paren, '(', ')', kParenSeparators, "PARENS", "PAREN"});
        case '[':
            return scanBracketList(token);
        case '{':
            return scanList(token,
                            {TokenKind::Brace, '{', '}', kBraceSeparators, "BRACES", "BRACE"});
        default:
            break;
    }
    if (const TokenKind kind = punctuationKind(c); kind != TokenKind::Invalid) {
        return punctuation(token, kind);
    }
    if (String::isLetter(char(c)) || c == '_') return scanIdentifier(token);
    if (c == '-' || String::isDigit(char(c))) return scanNumber(token);
    return invalid(token, nullptr, c);
}

void Lexer::finish(Token& token, TokenKind kind) const {
    token.kind = kind;
    token.line = m_line;
    token.column = m_column;
}

void Lexer::punctuation(Token& token, TokenKind kind) {
    token.text = {lookaheadOn(), 1};
    finish(token, kind);
    getChar();
}

void Lexer::unexpectedEnd(Token& token, const char* what) const {
    emptyRoom(token).assign("UNEXPECTED EOF while parsing ").append(what);
    viewRoom(token);
    finish(token, TokenKind::Eof);
}

void Lexer::invalid(Token& token, const char* list, unsigned char c) const {
    const auto line = static_cast<long long>(m_line);
    const auto column = static_cast<long long>(m_column);
    const String text =
        list ? String::format("INVALID %s LIST TOKEN (%lld,%lld): '%c'", list, line, column, c)
             : String::format("INVALID TOKEN (%lld,%lld): '%c'", line, column, c);
    emptyRoom(token).assign(text.buf(), text.len());
    viewRoom(token);
    finish(token, TokenKind::Invalid);
}

void Lexer::scanComment(Token& token) {
    const auto ends = [](unsigned char c) { return c == '\r' || c == '\n' || c == kEnd; };
    const unsigned char* end = m_window;
    while (end != m_windowEnd && !ends(*end)) ++end;
    if (end != m_windowEnd) {
        viewRun(token, end);
    } else {
        std::string& room = emptyRoom(token);
        while (!ends(m_lookahead)) room.push_back(char(getChar()));
        viewRoom(token);
    }
    finish(token, TokenKind::Comment);
}

void Lexer::scanIdentifier(Token& token) {
    scanRun(token, kIdentifier);
    finishIdentifier(token);
}

void Lexer::scanNumber(Token& token) {
    scanRun(token, kNumber);
    finishNumber(token);
}

void Lexer::finishNumber(Token& token) const {
    const bool real = token.text.find_first_of(".fFnNaAiI") != std::string_view::npos;
    finish(token, real ? TokenKind::Real : TokenKind::Int);
}

void Lexer::scanString(Token& token) {
    // Within the window and on one line, the string is viewed where it stands.
    for (const unsigned char* c = m_window; c != m_windowEnd; ++c) {
        if (*c == '"') {
            viewRun(token, c + 1);
            return finish(token, TokenKind::String);
        }
        if (*c == '\n' || *c == kEnd) break;
        // An escaped pair neither ends the string nor escapes what follows it.
        if (*c == '\\') {
            if (c + 1 == m_windowEnd) break;
            if (c[1] == '"' || c[1] == '\\') ++c;
        }
    }
    std::string& text = emptyRoom(token);
    do {
        if (m_lookahead == kEnd) return unexpectedEnd(token, "STRING");
        const unsigned char c = getChar();
        text.push_back(char(c));
        if (c == '\\' && (m_lookahead == '"' || m_lookahead == '\\'))
            text.push_back(char(getChar()));
    } while (m_lookahead != '"');
    text.push_back(char(getChar()));
    viewRoom(token);
    finish(token, TokenKind::String);
}

void Lexer::scanBracketList(Token& token) {
    // The indices of a scene within the window are viewed where they stand.
    if (const unsigned char* close = plainBracketEnd(m_window - 1, m_windowEnd)) {
        viewRun(token, close + 1);
        return finish(token, TokenKind::Bracket);
    }
    std::string& text = emptyRoom(token);
    do {
        const unsigned char c = m_lookahead;
        if (c == kEnd) return unexpectedEnd(token, "BRACKETS");
        if (isPrintableNonSpace(c) && c != '[' && c != ']' && c != '*' &&
            !String::isDigit(char(c))) {
            return invalid(token, "BRACKET", c);
        }
        text.push_back(char(getChar()));
    } while (m_lookahead != ']');
    text.push_back(char(getChar()));
    viewRoom(token);
    finish(token, TokenKind::Bracket);
}

// A list written as it comes out, numbers with single blanks between them and no inner
// delimiters, is viewed where it stands when the window holds it: every vector of a scene.
// Else the list's numbers with single spaces between them, inside its outer delimiters; inner
// delimiters vanish without standing for a separator.
void Lexer::scanList(Token& token, const ListRules& rules) {
    if (const unsigned char* close = plainListEnd(m_window - 1, m_windowEnd, rules.close)) {
        viewRun(token, close + 1);
        return finish(token, rules.kind);
    }
    std::string& text = emptyRoom(token);
    int64 depth = 0;
    const auto isSeparator = [&](unsigned char c) {
        return isBlank(c) ||
               std::string_view(rules.separators).find(char(c)) != std::string_view::npos;
    };
    do {
        const unsigned char c = m_lookahead;
        if (c == kEnd) return unexpectedEnd(token, rules.eofName);
        if (isNumberChar(c)) {
            appendNumbers(text);
            continue;
        }
        if (isPrintableNonSpace(c) && c != rules.open && c != rules.close && !isSeparator(c)) {
            return invalid(token, rules.invalidName, c);
        }
        if (!text.empty() && c == rules.open) {
            getChar();
            ++depth;
        } else if (depth > 0 && c == rules.close) {
            getChar();
            --depth;
        } else if (c == rules.open) {
            text.push_back(char(getChar()));
        } else if (isSeparator(c)) {
            if (isPrintableNonSpace(c)) {
                getChar();
            } else {
                skipBlanks();
            }
            const unsigned char last = text.empty() ? 0 : text.back();
            if (!isBlank(last) && last != rules.open && m_lookahead != rules.close)
                text.push_back(' ');
        }
    } while (depth > 0 || m_lookahead != rules.close);
    // A separator run just before the close ("3 , }") leaves no blank before it either.
    if (text.back() == ' ') text.pop_back();
    text.push_back(char(getChar()));
    viewRoom(token);
    finish(token, rules.kind);
}

FileLexer::FileLexer(File file) : m_file(std::move(file)) {
    start();
}

bool FileLexer::refill(const unsigned char*& begin, const unsigned char*& end) {
    const uint64 left = m_file.len() > m_file.pos() ? m_file.len() - m_file.pos() : 0;
    if (left == 0) return false;
    m_chunk.resize(std::min(left, kChunkBytes));
    if (!m_file.read(m_chunk, Compression::None)) return false;
    begin = m_chunk.data();
    end = begin + m_chunk.size();
    return true;
}

StringLexer::StringLexer(String text) : m_text(std::move(text)) {
    start();
}

bool StringLexer::refill(const unsigned char*& begin, const unsigned char*& end) {
    if (m_given) return false;
    m_given = true;
    begin = reinterpret_cast<const unsigned char*>(m_text.buf());
    end = begin + m_text.len();
    return begin != end;
}

}  // namespace qm::vessa_sdk::impl
