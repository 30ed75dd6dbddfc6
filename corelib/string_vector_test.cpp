#include "corelib/string_vector.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "corelib/string_impl.h"

namespace {

using qm::String;
using qm::StringVector;

std::vector<std::string> items(const StringVector& v) {
    std::vector<std::string> out;
    for (const String& s : v) out.emplace_back(s.buf());
    return out;
}

using Items = std::vector<std::string>;

// A lifelong list is never freed, more releases than copies included (holders that counted
// before it became lifelong), and stays one list its handles share. Kept here, it stays
// reachable for the leak check.
TEST(StringVector, ALifelongListOutlivesItsReleases) {
    static StringVector* const kept = new StringVector{"a", "b"};
    const StringVector early = *kept;
    qm::impl::makeLifelong(*kept);
    for (int i = 0; i < 3; ++i) const_cast<qm::IRefCounted*>(kept->impl())->decRef();
    {
        StringVector copy = *kept;
        copy << "c";
    }
    EXPECT_EQ(items(*kept), (Items{"a", "b", "c"}));
    EXPECT_EQ(items(early), (Items{"a", "b", "c"}));
}

TEST(StringVector, CopiesShareAndDupDoesNot) {
    StringVector a{"x"};
    StringVector b = a;
    b << "y";
    EXPECT_EQ(items(a), (Items{"x", "y"}));
    StringVector c = a.dup();
    c << "z";
    a << "w";
    EXPECT_EQ(items(a), (Items{"x", "y", "w"}));
    EXPECT_EQ(items(c), (Items{"x", "y", "z"}));

    StringVector d{"1"};
    StringVector dAlias = d;
    a.swap(d);
    EXPECT_EQ(items(dAlias), (Items{"x", "y", "w"}));
    EXPECT_EQ(items(b), (Items{"1"}));
}

TEST(StringVector, Construction) {
    EXPECT_EQ(StringVector().capacity(), 0u);
    const StringVector three(3);
    EXPECT_EQ(items(three), (Items{"", "", ""}));
    EXPECT_EQ(three.capacity(), 3u);
    const StringVector listed{"a", "b", "c"};
    EXPECT_EQ(listed.capacity(), 3u);

    qm::ds::Vector<String> plain{"p", "q", "r", "s", "t"};
    const StringVector fromPlain(plain);
    EXPECT_EQ(items(fromPlain), (Items{"p", "q", "r", "s", "t"}));
    EXPECT_EQ(fromPlain.capacity(), 8u);  // appended one by one
}

TEST(StringVector, GrowthAndExactStorage) {
    StringVector v;
    std::vector<qm::uint64> capacities;
    for (const char* s : {"a", "b", "c", "d", "e"}) {
        v.push_back(s);
        capacities.push_back(v.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<qm::uint64>{2, 2, 4, 4, 8}));

    StringVector r = v.dup();
    r.reserve(2);
    EXPECT_EQ(items(r), (Items{"a", "b"}));
    EXPECT_EQ(r.capacity(), 2u);
    r.reserve(0);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.capacity(), 0u);

    StringVector three{"a", "b", "c"};
    three.push_back("d");
    three.pop_back();  // 3 elements, capacity 6
    three.reserve(10);
    EXPECT_EQ(items(three), (Items{"a", "b", "c"}));
    EXPECT_EQ(three.capacity(), 10u);

    StringVector sized;
    sized.resize(3);
    EXPECT_EQ(items(sized), (Items{"", "", ""}));
    StringVector abc{"a", "b", "c"};
    abc.resize(1);
    EXPECT_EQ(items(abc), (Items{"a"}));
    EXPECT_EQ(abc.capacity(), 1u);

    abc.assign(2, "z");
    EXPECT_EQ(items(abc), (Items{"z", "z"}));
    EXPECT_EQ(abc.capacity(), 2u);
    abc.clear();
    EXPECT_EQ(abc.size(), 0u);
    EXPECT_EQ(abc.capacity(), 0u);
}

TEST(StringVector, InsertAndRemove) {
    StringVector v{"b"};
    v.insert(v.size(), "c");
    v.insert(0, "a");
    EXPECT_EQ(items(v), (Items{"a", "b", "c"}));
    EXPECT_FALSE(v.erase_at(5));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_TRUE(v.erase_at(1));
    EXPECT_EQ(items(v), (Items{"a", "c"}));
    EXPECT_EQ(v.extract(0), "a");
    EXPECT_EQ(items(v), (Items{"c"}));
    EXPECT_EQ(v.front(), "c");
    EXPECT_EQ(v.back(), "c");

    StringVector empty;
    empty.pop_back();
    EXPECT_TRUE(empty.empty());

    StringVector mixed{"a", "A", "b", "a"};
    EXPECT_EQ(mixed.erase("x", false), 0u);
    EXPECT_EQ(mixed.dup().erase("A", false), 1u);
    EXPECT_EQ(mixed.erase("A", true), 3u);
    EXPECT_EQ(items(mixed), (Items{"b"}));
}

TEST(StringVector, FindAndHash) {
    const StringVector ab{"a", "b"};
    EXPECT_EQ(ab.find("B", true), 1);
    EXPECT_EQ(ab.find("B", false), -1);
    EXPECT_TRUE(ab.contains("a"));
    EXPECT_FALSE(ab.contains("c"));

    EXPECT_EQ(StringVector().hash(), 0u);
    const StringVector ba{"b", "a"};
    EXPECT_NE(ab.hash(), ba.hash());
    EXPECT_EQ(ab.hash(), (StringVector{"a", "b"}).hash());
    const qm::uint64 e = String("a").hash();
    EXPECT_EQ((StringVector{"a"}).hash(), e + 0x9E3779B9u);
}

TEST(StringVector, EqualTo) {
    struct Case {
        StringVector a, b;
        bool ordered, ignoreCase, equal;
    } cases[] = {
        {{"a", "b"}, {"b", "a"}, false, false, true},
        {{"a", "b"}, {"b", "a"}, true, false, false},
        {{"a", "b"}, {"a", "b"}, true, false, true},
        {{"a", "b"}, {"a", "b", "b"}, false, false, false},
        {{"a", "a", "b"}, {"a", "b", "b"}, false, false, false},  // multisets differ
        {{"a", "B"}, {"b", "A"}, false, true, true},
        {{"a", "B"}, {"b", "A"}, false, false, false},
        {{"A", "b"}, {"a", "B"}, true, true, true},
        {{}, {}, true, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.equalTo(c.b, c.ordered, c.ignoreCase), c.equal);
        EXPECT_EQ(c.b.equalTo(c.a, c.ordered, c.ignoreCase), c.equal);
    }
    const StringVector same{"x"};
    EXPECT_TRUE(same.equalTo(same, true, false));
}

TEST(StringVector, Join) {
    struct Case {
        StringVector parts;
        const char* separator;
        const char* joined;
    } cases[] = {
        {{"a", "b", "c"}, ", ", "a, b, c"}, {{}, ",", ""},          {{"a"}, ",", "a"},
        {{"a", "", "b"}, ",", "a,b"},       {{"", "b"}, ",", ",b"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.parts.join(c.separator), c.joined);
}

TEST(StringVector, Split) {
    struct Case {
        const char* text;
        char sep;
        bool skipEmpty, ignoreCase;
        Items parts;
    } cases[] = {
        {"a,,b,", ',', true, false, {"a", "b"}},
        {"a,,b,", ',', false, false, {"a", "", "b", ""}},
        {",a", ',', false, false, {"", "a"}},
        {"", ',', false, false, {""}},
        {"", ',', true, false, {}},
        {"ab", 0, false, false, {"a", "b"}},
        {"aXbxc", 'x', false, true, {"a", "b", "c"}},
        {"aXbxc", 'x', false, false, {"aXb", "c"}},
        {"abc", ',', false, false, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(String(c.text).split(c.sep, c.skipEmpty, c.ignoreCase)), c.parts) << c.text;
}

TEST(StringVector, Sort) {
    const StringVector files{"file10", "file2", "File1"};
    EXPECT_EQ(items(files.sorted(true, true)), (Items{"File1", "file2", "file10"}));
    EXPECT_EQ(items(files), (Items{"file10", "file2", "File1"}));  // sorted() leaves it alone
    EXPECT_EQ(items(files.sorted(false, true)), (Items{"file10", "file2", "File1"}));

    StringVector letters{"b", "A", "c"};
    letters.sort(true, false);
    EXPECT_EQ(items(letters), (Items{"A", "b", "c"}));
    letters.sort(false, false);
    EXPECT_EQ(items(letters), (Items{"c", "b", "A"}));

    StringVector one{"x"};
    one.sort(true, true);
    EXPECT_EQ(items(one), (Items{"x"}));
}

TEST(StringVector, NaturalSortOfManyMixedNamesStaysInBounds) {
    // Bases that differ only in case make the natural order inconsistent; the sort must still
    // end, keep every element and stay within the list (checked under the sanitizers).
    std::mt19937 random(7);
    const char* bases[] = {"b", "B", "file", "File", "FILE", "node", "Node", "a1b", "x"};
    StringVector names;
    std::vector<std::string> expected;
    for (int i = 0; i < 100000; ++i) {
        std::string name = bases[random() % 9];
        switch (random() % 4) {
            case 0:
                break;
            case 1:
                name += std::to_string(random() % 200);
                break;
            case 2:
                name += "0" + std::to_string(random() % 20);
                break;
            case 3:
                name = " " + name + std::to_string(random() % 1000) + " ";
                break;
        }
        names << String(name.c_str());
        expected.push_back(name);
    }
    for (bool ascending : {true, false}) {
        StringVector copy = names.dup();
        copy.sort(ascending, true);
        std::vector<std::string> got = items(copy);
        std::sort(got.begin(), got.end());
        std::vector<std::string> all = expected;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(got, all);
    }
}

}  // namespace
