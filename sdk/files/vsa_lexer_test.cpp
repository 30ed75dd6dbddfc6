#include "sdk/files/vsa_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using K = TokenKind;

struct Expected {
    TokenKind kind;
    std::string text;
    int64 line;
    int64 column;

    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& token, std::ostream* out) {
    *out << "{" << int(token.kind) << ", \"" << token.text << "\", " << token.line << ", "
         << token.column << "}";
}

// Every token up to and including the first Eof or Invalid.
std::vector<Expected> tokensOf(Lexer& lexer) {
    std::vector<Expected> out;
    for (Token token;;) {
        lexer.nextToken(token);
        out.push_back({token.kind, std::string(token.text), token.line, token.column});
        if (token.kind == K::Eof || token.kind == K::Invalid) return out;
    }
}

std::vector<Expected> tokensOf(const std::string& text) {
    StringLexer lexer(String(text.data(), text.size()));
    return tokensOf(lexer);
}

struct Case {
    const char* name;
    std::string text;
    std::vector<Expected> tokens;
};

const std::vector<Case> kCases = {
    {"Empty", "", {{K::Eof, "EOF", 1, 0}}},
    {"BlanksOnly", " \t\r\n\x01\x80 ", {{K::Eof, "EOF", 2, 3}}},
    {"Statement",
     "mesh box:\n  .points = vec3(1 2 3);",
     {{K::Id, "mesh", 1, 4},
      {K::Id, "box", 1, 8},
      {K::Colon, ":", 1, 8},
      {K::Dot, ".", 2, 2},
      {K::Id, "points", 2, 9},
      {K::Equals, "=", 2, 10},
      {K::Id, "vec3", 2, 16},
      {K::Paren, "(1 2 3)", 2, 23},
      // A ";" right after a value stands at the value's last character.
      {K::Semicolon, ";", 2, 23},
      {K::Eof, "EOF", 2, 24}}},
    {"Numbers",
     "-12 7u 3U .5 2.5f nan -inf 1e5 +4",
     {{K::Int, "-12", 1, 3},
      {K::Int, "7u", 1, 6},
      {K::Int, "3U", 1, 9},
      {K::Dot, ".", 1, 10},
      {K::Int, "5", 1, 12},
      {K::Real, "2.5f", 1, 17},
      {K::Real, "nan", 1, 21},  // a word, but the one that spells a NaN without its sign
      {K::Real, "-inf", 1, 26},
      {K::Int, "1e5", 1, 30},
      {K::Plus, "+", 1, 31},
      {K::Int, "4", 1, 33},
      {K::Eof, "EOF", 1, 33}}},
    {"Keywords",
     "TRUE False nUlL nullable",
     {{K::True, "true", 1, 4},
      {K::False, "false", 1, 10},
      {K::Null, "null", 1, 15},
      {K::Id, "nullable", 1, 24},
      {K::Eof, "EOF", 1, 24}}},
    {"StringsKeepEscapesRaw",
     R"("a\"b\\" "" "c\d")",
     {{K::String, R"("a\"b\\")", 1, 8},
      {K::String, R"("")", 1, 11},
      {K::String, R"("c\d")", 1, 17},
      {K::Eof, "EOF", 1, 17}}},
    {"StringOverLines",
     "\"one\ntwo\" x",
     {{K::String, "\"one\ntwo\"", 2, 4}, {K::Id, "x", 2, 6}, {K::Eof, "EOF", 2, 6}}},
    {"BraceListsAreNormalised",
     "{ 1,2 ,, 3 , }{(1, 2) (3),}{}",
     {{K::Brace, "{1 2 3}", 1, 14},
      {K::Brace, "{1 2 3}", 1, 27},
      {K::Brace, "{}", 1, 29},
      {K::Eof, "EOF", 1, 29}}},
    {"NestedBracesRunTogether",
     "{{1 2}{3 4}} {{1 2} {3 4}}",
     {{K::Brace, "{1 23 4}", 1, 12}, {K::Brace, "{1 2 3 4}", 1, 26}, {K::Eof, "EOF", 1, 26}}},
    {"ParenListsAreNormalised",
     "(1,\t2 [3] {4},) ((5)(6))",
     {{K::Paren, "(1 2 3 4)", 1, 15}, {K::Paren, "(56)", 1, 24}, {K::Eof, "EOF", 1, 24}}},
    {"CompressedBlockIsOneNumberRun",
     "{.1.3.6.a1b2c3}",
     {{K::Brace, "{.1.3.6.a1b2c3}", 1, 15}, {K::Eof, "EOF", 1, 15}}},
    {"BracketKeepsBlanksAndInnerBracket",
     "[ 3 ] [*] [[2]",
     {{K::Bracket, "[ 3 ]", 1, 5},
      {K::Bracket, "[*]", 1, 9},
      {K::Bracket, "[[2]", 1, 14},
      {K::Eof, "EOF", 1, 14}}},
    {"LetterInsideABraceList",
     "{1 x}",
     {{K::Invalid, "INVALID BRACE LIST TOKEN (1,3): 'x'", 1, 3}}},
    {"LetterInsideAParenList",
     "(1\n x)",
     {{K::Invalid, "INVALID PAREN LIST TOKEN (2,1): 'x'", 2, 1}}},
    {"LetterInsideABracket", "[1a]", {{K::Invalid, "INVALID BRACKET LIST TOKEN (1,2): 'a'", 1, 2}}},
    {"ClosingParenWhereATokenStarts",
     "a )",
     {{K::Id, "a", 1, 1}, {K::Invalid, "INVALID TOKEN (1,2): ')'", 1, 2}}},
    {"UnterminatedString", "\"abc", {{K::Eof, "UNEXPECTED EOF while parsing STRING", 1, 4}}},
    {"UnterminatedBraces", "{1 {2}", {{K::Eof, "UNEXPECTED EOF while parsing BRACES", 1, 6}}},
    {"UnterminatedParens", "(1", {{K::Eof, "UNEXPECTED EOF while parsing PARENS", 1, 2}}},
    {"UnterminatedBracket", "[12", {{K::Eof, "UNEXPECTED EOF while parsing BRACKETS", 1, 3}}},
    {"CommentEndsAtTheLine",
     "# one two\r\nx # last",
     {{K::Comment, "# one two", 1, 9},
      {K::Id, "x", 2, 1},
      {K::Comment, "# last", 2, 8},
      {K::Eof, "EOF", 2, 8}}},
    {"ByteFFEndsTheInput", std::string("a \xFF b"), {{K::Id, "a", 1, 1}, {K::Eof, "EOF", 1, 2}}},
    {"ByteFFEndsAString",
     std::string("\"a\xFF\""),
     {{K::Eof, "UNEXPECTED EOF while parsing STRING", 1, 2}}},
    {"Punctuation",
     ".,:;'/\\=+*|",
     {{K::Dot, ".", 1, 0},
      {K::Comma, ",", 1, 1},
      {K::Colon, ":", 1, 2},
      {K::Semicolon, ";", 1, 3},
      {K::Apostrophe, "'", 1, 4},
      {K::Slash, "/", 1, 5},
      {K::Backslash, "\\", 1, 6},
      {K::Equals, "=", 1, 7},
      {K::Plus, "+", 1, 8},
      {K::Star, "*", 1, 9},
      {K::Pipe, "|", 1, 10},
      {K::Eof, "EOF", 1, 11}}},
};

class VsaLexerCases : public ::testing::TestWithParam<Case> {};

TEST_P(VsaLexerCases, GivesTheTokensAtTheirPositions) {
    EXPECT_EQ(tokensOf(GetParam().text), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(VsaLexer, VsaLexerCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A list of whole numbers comes out with single blanks between its numbers wherever a doubled,
// leading or trailing blank, or another kind of byte, stands among its eight-byte runs.
TEST(VsaLexer, ListsOfWholeNumbersAreNormalisedAtEveryPlace) {
    const std::string numbers = "1 0 0 0 0 1 0 0 0 0 1 0 195 100 0 1 22 333 4444 55555";
    for (const char* added : {" ", "\t", ".5", "x"}) {
        for (size_t at = 0; at <= numbers.size(); ++at) {
            std::string body = numbers;
            body.insert(at, added);
            std::string normalised;
            for (const char c : body) {
                const bool blank = c == ' ' || c == '\t';
                if (blank && (normalised.empty() || normalised.back() == ' ')) continue;
                normalised.push_back(blank ? ' ' : c);
            }
            if (!normalised.empty() && normalised.back() == ' ') normalised.pop_back();
            const std::string text = "(" + body + ") ;";
            const std::vector<Expected> tokens = tokensOf(text);
            SCOPED_TRACE(text);
            ASSERT_FALSE(tokens.empty());
            if (std::string_view(added) == "x") {
                EXPECT_EQ(tokens[0].kind, K::Invalid);
            } else {
                EXPECT_EQ(tokens[0].text, "(" + normalised + ")");
                EXPECT_EQ(tokens[0].column, int64(body.size() + 2));
            }
        }
    }
}

TEST(VsaLexer, AfterTheEndEveryCallGivesEofAgain) {
    StringLexer lexer("x");
    Token token;
    lexer.nextToken(token);
    EXPECT_EQ(token.kind, K::Id);
    for (int i = 0; i < 3; ++i) {
        lexer.nextToken(token);
        EXPECT_EQ(token.kind, K::Eof);
    }
}

// One token scanned into again and again keeps its room: a short text after a long one, and a
// keyword (which comes back in lower case) after a name, must still come back as written.
TEST(VsaLexer, ATokenScannedIntoAgainHoldsOnlyTheNewText) {
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) {
        words.push_back(std::string(1, 'n').append(std::to_string(i * 7 % 300)));
        words.push_back(std::string(1, '[').append(std::to_string(i % 17)).append(1, ']'));
        if (i % 50 == 0) words.emplace_back(40 + i, 'x');
        if (i % 100 == 0) words.emplace_back(5000 + i, 'y');  // longer than the room kept
    }
    std::string text;
    for (const std::string& word : words) text.append(word).append(1, ' ');
    text += "nullable TRUE";
    StringLexer lexer(String(text.c_str()));
    Token token;
    for (const std::string& word : words) {
        lexer.nextToken(token);
        EXPECT_EQ(token.kind, word[0] == '[' ? K::Bracket : K::Id) << word;
        EXPECT_EQ(token.text, word);
    }
    lexer.nextToken(token);
    EXPECT_EQ(token.text, "nullable");
    lexer.nextToken(token);
    EXPECT_EQ(token.kind, K::True);
    EXPECT_EQ(token.text, "true");
    lexer.nextToken(token);
    EXPECT_EQ(token.kind, K::Eof);
}

TEST(VsaLexer, FileLexerMatchesStringLexerAcrossChunksAndReportsProgress) {
    // Long enough to need several refills, with tokens cut by the chunk edges.
    std::string text = "# header\n";
    // Lists of numbers with single blanks between them go over the window in runs of their own.
    for (int i = 0; i < 20000; ++i)
        text += "n" + std::to_string(i) +
                (i % 2 ? ".v = {1 2.5 (3) 40 -5e3};\n" : ".v = {1, 2.5 (3)};\n");
    testing::TempFolder folder;
    const std::string path = folder.path() + "/big.vsa";
    testing::writeBytes(path, text);

    File file;
    ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
    FileLexer fromFile(file);
    EXPECT_EQ(fromFile.size(), text.size());
    EXPECT_EQ(fromFile.position(), 1u);  // the lookahead is taken
    const auto tokens = tokensOf(fromFile);
    EXPECT_EQ(fromFile.position(), text.size());
    EXPECT_EQ(tokens, tokensOf(text));
    EXPECT_EQ(tokens.size(), 1u + 20000u * 6u + 1u);
    EXPECT_EQ(fromFile.count(), int64(text.size()));
}

// A reader holds its look-ahead across refills: tokens scanned from one chunk must keep their
// texts while the next tokens come from the next chunk, whatever kind each is and wherever the
// chunk edge cuts it, also when a run of blanks alone fills a chunk.
TEST(VsaLexer, HeldTokensKeepTheirTextsAcrossTheChunkEdge) {
    const std::vector<std::string> samples = {
        "name_12", "-12.5e3",  R"("a \" b")",    "# note\n",
        "[ 12 ]",  "(1 2 30)", "(1, 2)",         "{1 (2) 3}",
        ";",       "TRUE",     "\"two\nlines\"", std::string(FileLexer::kChunkBytes + 10, ' ')};
    testing::TempFolder folder;
    const std::string path = folder.path() + "/edge.vsa";
    for (const std::string& sample : samples) {
        for (size_t cut = 0; cut <= std::min<size_t>(sample.size() + 1, 12); ++cut) {
            const std::string before = "a.b c ";
            std::string text(FileLexer::kChunkBytes - cut - before.size(), ' ');
            // A whole chunk after the edge, so that the refill overwrites the bytes before it.
            text += before + sample + " d e;f" + std::string(FileLexer::kChunkBytes, ' ') + "g";
            const std::vector<Expected> expected = tokensOf(text);
            testing::writeBytes(path, text);
            File file;
            ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
            // A token held by no one keeps its text until it is scanned into again.
            FileLexer unheld(file);
            ASSERT_EQ(tokensOf(unheld), expected) << sample.substr(0, 12) << " cut " << cut;
            ASSERT_TRUE(file.openReadBinary(String(path.c_str())));
            FileLexer lexer(file);
            Token ring[4];
            for (Token& token : ring) lexer.hold(token);
            for (size_t i = 0; i < expected.size(); ++i) {
                lexer.nextToken(ring[i % 4]);
                for (size_t back = 0; back < std::min<size_t>(i + 1, 4); ++back) {
                    const Token& token = ring[(i - back) % 4];
                    const Expected got{token.kind, std::string(token.text), token.line,
                                       token.column};
                    ASSERT_EQ(got, expected[i - back])
                        << "sample " << sample.substr(0, 12) << " cut " << cut << " token " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
