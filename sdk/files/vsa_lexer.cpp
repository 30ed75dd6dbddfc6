#include "sdk/files/vsa_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "corelib/fnv.h"
#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

namespace {

// Character classes by table: the scanners ask several of them for every byte of a list that
// may be hundreds of megabytes long.
enum CharClass : unsigned char {
    kBlank = 1,
    kIdentifier = 2,
    kNumber = 4,
};

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        const bool hex = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (c == ' ' || c < 0x20 || c > 0x7E) classes[c] |= kBlank;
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

bool isIdentifierChar(unsigned char c) {
    return kClasses[c] & kIdentifier;
}

bool isNumberChar(unsigned char c) {
    return kClasses[c] & kNumber;
}

bool isPrintableNonSpace(unsigned char c) {
    return !isBlank(c);
}

TokenKind punctuationKind(unsigned char c) {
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

// The texts of the tokens that always read the same (punctuation, keywords, the end), made once
// for the process and never destroyed: a statement holds several of them, and each would
// otherwise cost an allocation of its own.
const String& punctuationText(unsigned char c) {
    static const String* const texts = [] {
        auto* table = new String[256];
        for (int p = 0; p < 256; ++p) {
            if (punctuationKind(static_cast<unsigned char>(p)) != TokenKind::Invalid)
                table[p] = String(char(p));
        }
        return table;
    }();
    return texts[c];
}

struct Keyword {
    const char* text;
    TokenKind kind;
};
constexpr Keyword kKeywords[] = {{"true", TokenKind::True},
                                 {"false", TokenKind::False},
                                 {"null", TokenKind::Null},
                                 // A NaN without its sign starts like a word.
                                 {"nan", TokenKind::Real}};
constexpr size_t kKeywordCount = sizeof(kKeywords) / sizeof(kKeywords[0]);

const String& keywordText(size_t i) {
    static const String* const texts = [] {
        auto* table = new String[kKeywordCount];
        for (size_t k = 0; k < kKeywordCount; ++k) table[k] = String(kKeywords[k].text);
        return table;
    }();
    return texts[i];
}

const String& endText() {
    static const String* const text = new String("EOF");
    return *text;
}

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

Token Lexer::nextToken() {
    while (m_lookahead != kEnd && isBlank(m_lookahead)) getChar();
    const unsigned char c = m_lookahead;
    if (c == kEnd) return here(TokenKind::Eof, endText());
    switch (c) {
        case '"':
            return scanString();
        case '#':
            return scanComment();
        case '(':
            return scanList({TokenKind::Paren, '(', ')', kParenSeparators, "PARENS", "PAREN"});
        case '[':
            return scanBracketList();
        case '{':
            return scanList({TokenKind::Brace, '{', '}', kBraceSeparators, "BRACES", "BRACE"});
        default:
            break;
    }
    if (const TokenKind kind = punctuationKind(c); kind != TokenKind::Invalid) {
        return punctuation(kind);
    }
    if (String::isLetter(char(c)) || c == '_') return scanIdentifier();
    if (c == '-' || String::isDigit(char(c))) return scanNumber();
    return invalid(nullptr, c);
}

Token Lexer::punctuation(TokenKind kind) {
    Token token = here(kind, punctuationText(m_lookahead));
    getChar();
    return token;
}

Token Lexer::scanned(TokenKind kind) {
    return here(kind, scannedText());
}

String Lexer::scannedText() {
    const std::string_view text(m_text);
    if (text.size() > kLongestRecentText) return String(text.data(), text.size());
    String& recent = m_recentTexts[fnv1a64(text.data(), text.size()) % kRecentTexts];
    if (qm::impl::bytesOf(recent) != text) recent = String(text.data(), text.size());
    return recent;
}

Token Lexer::unexpectedEnd(const char* what) const {
    return here(TokenKind::Eof, String::format("UNEXPECTED EOF while parsing %s", what));
}

Token Lexer::invalid(const char* list, unsigned char c) const {
    const auto line = static_cast<long long>(m_line);
    const auto column = static_cast<long long>(m_column);
    String text =
        list ? String::format("INVALID %s LIST TOKEN (%lld,%lld): '%c'", list, line, column, c)
             : String::format("INVALID TOKEN (%lld,%lld): '%c'", line, column, c);
    return here(TokenKind::Invalid, text);
}

Token Lexer::scanComment() {
    m_text.clear();
    while (m_lookahead != '\r' && m_lookahead != '\n' && m_lookahead != kEnd) append(getChar());
    return scanned(TokenKind::Comment);
}

Token Lexer::scanIdentifier() {
    m_text.clear();
    append(getChar());
    while (isIdentifierChar(m_lookahead)) append(getChar());
    // Lengths first: nearly every identifier of a scene is no keyword.
    for (size_t i = 0; i < kKeywordCount; ++i) {
        if (m_text.size() == std::string_view(kKeywords[i].text).size() &&
            String::compareNoCase(m_text.c_str(), kKeywords[i].text) == 0) {
            return here(kKeywords[i].kind, keywordText(i));
        }
    }
    return scanned(TokenKind::Id);
}

// The lookahead and the number characters after it go over a window at a time: the run of
// numbers is the bulk of every large list. A number holds no line feed, so only the column moves.
void Lexer::appendNumberRun() {
    append(getChar());
    while (isNumberChar(m_lookahead)) {
        const unsigned char* end = m_window;
        while (end != m_windowEnd && isNumberChar(*end)) ++end;
        append(m_lookahead);
        m_text.append(reinterpret_cast<const char*>(m_window), size_t(end - m_window));
        const int64 taken = 1 + (end - m_window);
        m_column += taken;
        m_count += taken;
        m_current = end == m_window ? m_lookahead : end[-1];
        m_window = end;
        m_lookahead = nextByte();
    }
}

Token Lexer::scanNumber() {
    m_text.clear();
    appendNumberRun();
    const bool real = m_text.find_first_of(".fFnNaAiI") != std::string::npos;
    return scanned(real ? TokenKind::Real : TokenKind::Int);
}

Token Lexer::scanString() {
    m_text.clear();
    do {
        if (m_lookahead == kEnd) return unexpectedEnd("STRING");
        const unsigned char c = getChar();
        append(c);
        // An escaped pair neither ends the string nor escapes what follows it.
        if (c == '\\' && (m_lookahead == '"' || m_lookahead == '\\')) append(getChar());
    } while (m_lookahead != '"');
    append(getChar());
    return scanned(TokenKind::String);
}

Token Lexer::scanBracketList() {
    m_text.clear();
    do {
        const unsigned char c = m_lookahead;
        if (c == kEnd) return unexpectedEnd("BRACKETS");
        if (isPrintableNonSpace(c) && c != '[' && c != ']' && c != '*' &&
            !String::isDigit(char(c))) {
            return invalid("BRACKET", c);
        }
        append(getChar());
    } while (m_lookahead != ']');
    append(getChar());
    return scanned(TokenKind::Bracket);
}

// The list's numbers with single spaces between them, inside its outer delimiters; inner
// delimiters vanish without standing for a separator.
Token Lexer::scanList(const ListRules& rules) {
    m_text.clear();
    int64 depth = 0;
    const auto isSeparator = [&](unsigned char c) {
        return isBlank(c) || std::strchr(rules.separators, c) != nullptr;
    };
    do {
        const unsigned char c = m_lookahead;
        if (c == kEnd) return unexpectedEnd(rules.eofName);
        if (isPrintableNonSpace(c) && c != rules.open && c != rules.close && !isSeparator(c) &&
            !isNumberChar(c)) {
            return invalid(rules.invalidName, c);
        }
        if (isNumberChar(c)) {
            appendNumberRun();
        } else if (!m_text.empty() && c == rules.open) {
            getChar();
            ++depth;
        } else if (depth > 0 && c == rules.close) {
            getChar();
            --depth;
        } else if (c == rules.open) {
            append(getChar());
        } else if (isSeparator(c)) {
            if (isPrintableNonSpace(c)) {
                getChar();
            } else {
                while (m_lookahead != kEnd && isBlank(m_lookahead)) getChar();
            }
            const unsigned char last = m_text.empty() ? 0 : m_text.back();
            if (!isBlank(last) && last != rules.open && m_lookahead != rules.close) append(' ');
        }
    } while (depth > 0 || m_lookahead != rules.close);
    // A separator run just before the close ("3 , }") leaves no blank before it either.
    if (m_text.back() == ' ') m_text.pop_back();
    append(getChar());
    return scanned(rules.kind);
}

FileLexer::FileLexer(File file) : m_file(std::move(file)) {
    start();
}

bool FileLexer::refill(const unsigned char*& begin, const unsigned char*& end) {
    // Large enough that the file's own buffer is the only copy that costs.
    constexpr uint64 kChunk = 64 * 1024;
    const uint64 left = m_file.len() > m_file.pos() ? m_file.len() - m_file.pos() : 0;
    if (left == 0) return false;
    m_chunk.resize(std::min(left, kChunk));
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
