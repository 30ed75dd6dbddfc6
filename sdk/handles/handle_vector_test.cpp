/*
 * Runs NodeVector through a table of cases and checks what each one leaves behind. The fixture
 * holds one handle to each of three counted test nodes; a case builds a vector from letters,
 * changes it in a lambda and returns as text what it saw on the way. The loop then compares that
 * text, the elements, the size and the capacity, lets the vector go, and checks that the nodes are
 * back to the fixture's single reference. A second test repeats the ownership check on real nodes
 * through their instance count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "sdk/api/handle_vectors.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/model/node.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk {
namespace {

using testing::Counted;
using testing::NodeDouble;

// Three nodes a, b and e, each held by one handle of the fixture; a vector is written as the
// letters of its elements, '-' for an orphan.
class HandleVectorFixture : public ::testing::Test {
public:
    HandleVectorFixture() {
        for (char letter : std::string("abe")) {
            auto* node = new Counted<NodeDouble>(&destroyed);
            // The raw pointer counts no reference, so count() can read the number without adding
            // to it.
            objects[letter - 'a'] = node;
            held[letter - 'a'] = Node(node);
        }
    }

    Node node(char letter) const { return letter == '-' ? Node() : held[letter - 'a']; }
    // Valid for a, b and e alone: the slots for c and d stay null and would be dereferenced here.
    int32 count(char letter) const { return objects[letter - 'a']->refCount(); }

    NodeVector make(const std::string& letters) const {
        // Appending one element at a time makes the capacity grow in steps: "ab" ends with 2 and
        // "abe" with 4, which the expected capacities rely on.
        NodeVector v;
        for (char letter : letters) v.push_back(node(letter));
        return v;
    }

    std::string letters(const NodeVector& v) const {
        std::string text;
        for (const Node& n : v) text += letterOf(n);
        return text;
    }
    // Compares with the fixture's own handles, so a handle to some other object shows as '?' and
    // an orphan as '-'.
    char letterOf(const Node& n) const {
        for (char letter : std::string("abe"))
            if (n == node(letter)) return letter;
        return n ? '?' : '-';
    }

    // Declared before the handles because members are destroyed in reverse order: the counter must
    // outlive the nodes, which were given its address.
    std::atomic<int> destroyed{0};
    Counted<NodeDouble>* objects['e' - 'a' + 1] = {};
    Node held['e' - 'a' + 1];
};

struct VectorCase {
    const char* name;
    const char* initial;  // built by push_back, so its capacity is that of growth
    // Changes the vector; returns what it observed on the way.
    std::function<std::string(NodeVector& v, const HandleVectorFixture& x)> operation;
    std::string observed;
    // One letter per element, so the length of this text is also the expected size.
    std::string result;
    uint64 capacity;
};

// Takes counts, indexes and truth values alike: a bool widens to 1 or 0.
std::string text(int64 value) {
    return std::to_string(value);
}

TEST_F(HandleVectorFixture, MembersBehaveAsListsOfSharedHandles) {
    const VectorCase cases[] = {
        {"appends double the capacity from 2", "",
         [](NodeVector& v, auto& x) {
             std::string capacities;
             for (int i = 0; i < 5; ++i) {
                 v.push_back(x.node('a'));
                 capacities += text(int64(v.capacity())) + " ";
             }
             return capacities;
         },
         "2 2 4 4 8 ", "aaaaa", 8},
        {"operator<< chains appends", "",
         [](NodeVector& v, auto& x) {
             v << x.node('a') << x.node('b');
             return std::string();
         },
         "", "ab", 2},
        {"count and value", "",
         [](NodeVector& v, auto& x) {
             v = NodeVector(3, x.node('e'));
             return text(v.find(x.node('e')));
         },
         "0", "eee", 3},
        {"initializer list", "",
         [](NodeVector& v, auto& x) {
             v = NodeVector{x.node('a'), x.node('-'), x.node('e')};
             return std::string();
         },
         "", "a-e", 3},
        {"a copy shares the list", "ab",
         [](NodeVector& v, auto& x) {
             const NodeVector copy(v);
             // This append goes beyond the capacity of 2, so the copy must see the regrown storage
             // as well as the new element.
             v.push_back(x.node('e'));
             return x.letters(copy);
         },
         "abe", "abe", 4},
        {"dup copies the list", "ab",
         [](NodeVector& v, auto& x) {
             const NodeVector copy = v.dup();
             // Changes only the original: the duplicate still reads "ab" and keeps its capacity of
             // 2 while v grows to 4.
             v.push_back(x.node('e'));
             return x.letters(copy) + " " + text(int64(copy.capacity()));
         },
         "ab 2", "abe", 4},
        {"insert at the size appends", "ab",
         [](NodeVector& v, auto& x) {
             v.insert(2, x.node('e'));
             return std::string();
         },
         "", "abe", 4},
        {"insert at 0", "ab",
         [](NodeVector& v, auto& x) {
             v.insert(0, x.node('e'));
             return std::string();
         },
         "", "eab", 4},
        {"insert past the size appends", "ab",
         [](NodeVector& v, auto& x) {
             v.insert(7, x.node('e'));
             return std::string();
         },
         "", "abe", 4},
        {"erase removes every element of the object", "eae",
         [](NodeVector& v, auto& x) { return text(int64(v.erase(x.node('e')))); }, "2", "a", 4},
        {"erase_at", "abe", [](NodeVector& v, auto&) { return text(v.erase_at(1)); }, "1", "ae", 4},
        {"erase_at past the size changes nothing", "abe",
         [](NodeVector& v, auto&) { return text(v.erase_at(5)); }, "0", "abe", 4},
        {"pop_back releases the element at once", "ab",
         [](NodeVector& v, auto& x) {
             v.pop_back();
             // Slot 1 is past the new size but within the capacity of 2, so it can still be read;
             // it must hold an orphan, and b must be down to the fixture's reference while v is
             // still alive.
             return text(x.count('b')) + std::string(1, x.letterOf(v.data()[1]));
         },
         "1-", "a", 2},
        {"pop_back of an empty vector", "",
         [](NodeVector& v, auto&) {
             v.pop_back();
             return std::string();
         },
         "", "", 0},
        {"extract", "abe",
         [](NodeVector& v, auto& x) {
             const Node taken = v.extract(1);
             // The e moved from slot 2 to slot 1, and the slot it left must be an orphan, or the
             // vector would keep a reference to an element it no longer has.
             return std::string(1, x.letterOf(taken)) + x.letterOf(v.data()[2]);
         },
         "b-", "ae", 4},
        {"extract past the size gives an orphan", "ab",
         [](NodeVector& v, auto& x) { return std::string(1, x.letterOf(v.extract(2))); }, "-", "ab",
         2},
        {"reserve above and below the size", "aabba",
         [](NodeVector& v, auto&) {
             v.reserve(10);
             const std::string seen = text(int64(v.size())) + " " + text(int64(v.capacity()));
             // Reserving less than the size cuts the list: five elements become the first two, and
             // the capacity becomes exactly 2.
             v.reserve(2);
             return seen;
         },
         "5 10", "aa", 2},
        {"reserve below the capacity keeps the size", "aabba",
         [](NodeVector& v, auto&) {
             v.pop_back();
             v.pop_back();
             v.pop_back();
             // Growth left a capacity of 8 for five elements; with two of them remaining,
             // reserving 6 shrinks the storage and drops nothing.
             v.reserve(6);
             return std::string();
         },
         "", "aa", 6},
        {"reserve(0) clears", "ab",
         [](NodeVector& v, auto& x) {
             v.reserve(0);
             return text(x.count('a'));
         },
         "1", "", 0},
        {"resize grows with the value and shrinks", "ab",
         [](NodeVector& v, auto& x) {
             // Growth by resize is exact: the capacity becomes 4 for four elements, and the later
             // resize to 1 brings it down to 1.
             v.resize(4, x.node('e'));
             const std::string grown = x.letters(v) + " " + text(int64(v.capacity()));
             v.resize(1, x.node('e'));
             return grown;
         },
         "abee 4", "a", 1},
        {"clear releases everything", "ab",
         [](NodeVector& v, auto& x) {
             v.clear();
             // The expected "11" is two counts of 1, one for a and one for b.
             return text(x.count('a')) + text(x.count('b'));
         },
         "11", "", 0},
        {"find of an orphan", "a-b", [](NodeVector& v, auto&) { return text(v.find(Node())); }, "1",
         "a-b", 4},
        {"find of a missing orphan", "ab",
         [](NodeVector& v, auto&) { return text(v.find(Node())) + text(v.contains(Node())); },
         "-10", "ab", 2},
        {"reads past the size give orphans", "ab",
         [](NodeVector& v, auto& x) {
             // The first index is the size itself and the second the largest uint64, which an
             // index check that adds to it would wrap round to a small number.
             return std::string(1, x.letterOf(v[2])) + x.letterOf(v[~uint64(0)]);
         },
         "--", "ab", 2},
        {"front and back of an empty vector are orphans", "",
         [](NodeVector& v, auto& x) {
             return std::string(1, x.letterOf(v.front())) + x.letterOf(v.back());
         },
         "--", "", 0},
        {"front and back", "abe",
         [](NodeVector& v, auto& x) {
             return std::string(1, x.letterOf(v.front())) + x.letterOf(v.back());
         },
         "ae", "abe", 4},
        {"a count that cannot be allocated gives an empty vector", "ab",
         [](NodeVector& v, auto& x) {
             // For elements of four bytes or more, 2^62 of them need at least 2^64 bytes, more
             // than a 64-bit size can express. The assignment still replaces "ab", so the result
             // is empty.
             v = NodeVector(uint64(1) << 62, x.node('e'));
             return text(x.count('e'));
         },
         "1", "", 0},
        {"a reserve that cannot be allocated changes nothing", "ab",
         [](NodeVector& v, auto&) {
             v.reserve(uint64(1) << 62);
             return std::string();
         },
         "", "ab", 2},
        {"a resize that cannot be allocated changes nothing", "ab",
         [](NodeVector& v, auto& x) {
             v.resize(uint64(1) << 62, x.node('e'));
             // The handle passed as the fill value is gone by now, so a count of 1 shows that the
             // failed resize kept no reference.
             return text(x.count('e'));
         },
         "1", "ab", 2},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block destroys the vector before the counts below are read; a reference
            // leaked by the operation would then show as a count above 1.
            NodeVector v = make(c.initial);
            EXPECT_EQ(c.operation(v, *this), c.observed);
            EXPECT_EQ(letters(v), c.result);
            EXPECT_EQ(v.size(), c.result.size());
            EXPECT_EQ(v.empty(), c.result.empty());
            EXPECT_EQ(v.capacity(), c.capacity);
            EXPECT_EQ(v.end() - v.begin(), int64(v.size()));
        }
        for (char letter : std::string("abe")) EXPECT_EQ(count(letter), 1) << letter;
        EXPECT_EQ(destroyed, 0);
    }
}

TEST(HandleVector, OfRealNodesReleasesThemAll) {
    // Later counts are compared with this one, so nodes alive elsewhere in the process do not
    // matter.
    const int64 before = impl_nodeInstanceCount();
    {
        NodeVector nodes;
        for (int i = 0; i < 5; ++i) {
            auto* made = new impl::Node();
            // The vector must take its reference before the creator drops its own, or the node
            // would end between the two steps.
            nodes.push_back(Node(made));
            made->decRef();  // the creator's reference: the vector now owns the node
        }
        EXPECT_EQ(impl_nodeInstanceCount(), before + 5);
        const NodeVector copy = nodes.dup();
        // The duplicate holds references of its own, so erasing from the first vector ends no node
        // and the count stays at five above the start.
        nodes.erase_at(0);
        EXPECT_EQ(impl_nodeInstanceCount(), before + 5);
    }
    EXPECT_EQ(impl_nodeInstanceCount(), before);
}

}  // namespace
}  // namespace qm::vessa_sdk
