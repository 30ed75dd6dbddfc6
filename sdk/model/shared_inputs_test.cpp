// Nodes made from one source share one copy of each input that links to nothing, until a node
// first hands that input out.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::uint64;
using qm::vessa_sdk::testing::RecordingScene;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

const math::Mat4 kPlace(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);

// A definition "lamp" with a Real "gain" 0.5, a String "tag", a Mat4 "place", an empty Node
// array "targets" and a Real array "weights" {0.25, 0.75}; every node made here is released at
// the end.
struct SharedInputs : ::testing::Test {
    RecordingScene scene;
    impl::Node* def = nullptr;
    std::vector<impl::Node*> made;

    SharedInputs() {
        def = new impl::Node(&scene, "lamp", "lamp");
        in(def, "gain", AttrType_Real)->setReal(0.5);
        in(def, "tag", AttrType_String)->set("warm");
        in(def, "place", AttrType_Mat4)->setMat4(kPlace);
        def->createArray("targets", AttrType_Node);
        auto* weights = static_cast<impl::Input*>(def->createArray("weights", AttrType_Real));
        weights->appendElement()->setReal(0.25);
        weights->appendElement()->setReal(0.75);
    }
    ~SharedInputs() override {
        for (impl::Node* node : made) node->decRef();
        if (def) def->decRef();
    }
    static impl::Input* in(impl::Node* node, const char* name, AttrType type) {
        return static_cast<impl::Input*>(node->createInput(name, type));
    }
    impl::Node* make(const impl::Node* source, const char* name) {
        made.push_back(source->cloneInto(&scene, name));
        return made.back();
    }
    static double gain(impl::Node* node) {
        double value = -1;
        node->inputByName("gain")->asReal(value, false, nullptr);
        return value;
    }
    static math::Mat4 place(impl::Node* node) {
        math::Mat4 value;
        node->inputByName("place")->asMat4(value, false, nullptr);
        return value;
    }
    static String tag(impl::Node* node) {
        String value;
        node->inputByName("tag")->asString(value, false, nullptr);
        return value;
    }
};

TEST_F(SharedInputs, NodesFromOneSourceHoldOneCopyOfEachUntouchedInput) {
    const qm::int64 before = impl_inputInstanceCount();
    for (int i = 0; i < 50; ++i) make(def, "lamp");
    EXPECT_EQ(impl_inputInstanceCount() - before, 7);  // five inputs, two elements

    // Handed out, an input is the node's own, with the node's path and the source's value.
    impl::Node* last = made.back();
    impl::Input* own = last->inputByName("place");
    EXPECT_EQ(own->ownerNode(), last);
    EXPECT_EQ(own->path(), "lamp.place");
    EXPECT_EQ(last->inputByName("place"), own);
    EXPECT_EQ(place(last), kPlace);
    EXPECT_EQ(impl_inputInstanceCount() - before, 8);
}

// Each kind with a heap part (text, matrix block) is written on one node and read on the others.
TEST_F(SharedInputs, AFirstWriteChangesThatNodeOnly) {
    impl::Node* a = make(def, "a");
    impl::Node* b = make(def, "b");
    const math::Mat4 moved(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);
    a->inputByName("gain")->setReal(3);
    a->inputByName("tag")->set("cold");
    a->inputByName("place")->setMat4(moved);
    a->inputByName("targets")->appendElement()->setNode(b);
    a->inputByName("weights")->input(uint64{1})->setReal(9);

    EXPECT_EQ(gain(a), 3);
    EXPECT_EQ(tag(a), "cold");
    EXPECT_EQ(place(a), moved);
    EXPECT_EQ(a->inputByName("targets")->inputCount(), 1u);
    EXPECT_EQ(static_cast<impl::Input*>(a->inputByName("weights")->input(uint64{1}))->path(),
              "a.weights[1]");
    for (impl::Node* other : {b, def, make(def, "c")}) {
        SCOPED_TRACE(other->name().buf());
        EXPECT_EQ(gain(other), 0.5);
        EXPECT_EQ(tag(other), "warm");
        EXPECT_EQ(place(other), kPlace);
        EXPECT_EQ(other->inputByName("targets")->inputCount(), 0u);
        double weight = 0;
        other->inputByName("weights")->input(uint64{1})->asReal(weight, false, nullptr);
        EXPECT_EQ(weight, 0.75);
    }
}

// The cycle test passes over a node's shared entries: the links it must find are in the inputs
// the node made its own, however many of its inputs are still shared.
TEST_F(SharedInputs, CyclesThroughANodesOwnInputsAreRefusedBesideItsSharedOnes) {
    impl::Node* a = make(def, "a");
    impl::Node* b = make(def, "b");
    impl::Node* c = make(def, "c");
    ASSERT_TRUE(a->inputByName("targets")->appendElement()->setNode(b));
    ASSERT_TRUE(b->inputByName("targets")->appendElement()->setNode(c));
    EXPECT_NE(a->storedInput(0)->ownerNode(), a);  // "gain" is still shared
    auto* back = static_cast<impl::Input*>(c->inputByName("targets")->appendElement());
    EXPECT_FALSE(back->setNode(a));
    EXPECT_TRUE(back->setNode(def));
    std::set<impl::Node*> reached;
    qm::vessa_sdk::impl::NodeList list;
    impl::Node::collectNodes(a, list, false);
    for (auto* node : list) reached.insert(static_cast<impl::Node*>(node));
    EXPECT_EQ(reached, (std::set<impl::Node*>{a, b, c, def}));
}

// An element appended to a node array starts empty, whatever the first one holds: the held node
// keeps the first element alone among its referrers, and is marked changed as before.
TEST_F(SharedInputs, ElementsAppendedToANodeArrayStartEmpty) {
    impl::Node* a = make(def, "a");
    impl::Node* b = make(def, "b");
    impl::Input* targets = a->inputByName("targets");
    auto* first = static_cast<impl::Input*>(targets->appendElement());
    ASSERT_TRUE(first->setNode(b));
    b->setDirty(false);
    for (int i = 0; i < 3; ++i) {
        auto* added = static_cast<impl::Input*>(targets->appendElement());
        qm::vessa_sdk::interfaces::INode* held = b;
        EXPECT_TRUE(added->asNode(held, false, nullptr));
        EXPECT_EQ(held, nullptr);
        EXPECT_EQ(added->path(), String::format("a.targets[%d]", i + 1));
    }
    EXPECT_TRUE(b->dirty(false));
    ASSERT_EQ(b->referrers().size(), 1u);
    EXPECT_EQ(b->referrers()[0], first);
    EXPECT_EQ(b->refCount(), 2);  // its maker's and the first element's
}

// The source changed after some nodes were made from it, through an input pointer it handed out
// before: those nodes keep what they were made with, later ones take the change.
TEST_F(SharedInputs, ASourceChangedLaterLeavesEarlierNodesAsTheyWere) {
    impl::Input* gainOfDef = def->inputByName("gain");
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool(impl::Node*)> changed;
    } cases[] = {
        {"value", [&] { gainOfDef->setReal(0.75); }, [](impl::Node* n) { return gain(n) == 0.75; }},
        {"description", [&] { gainOfDef->setDefaultReal(2); },
         [](impl::Node* n) {
             double value = 0;
             return n->inputByName("gain")->defaultAsReal(value) && value == 2;
         }},
        {"element", [&] { def->inputByName("weights")->input(uint64{0})->setReal(5); },
         [](impl::Node* n) {
             double value = 0;
             return n->inputByName("weights")->input(uint64{0})->asReal(value, false, nullptr) &&
                    value == 5;
         }},
        {"matrix", [&] { def->inputByName("place")->setMat4(math::Mat4()); },
         [](impl::Node* n) { return place(n) == math::Mat4(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        impl::Node* before = make(def, "before");
        c.change();
        impl::Node* after = make(def, "after");
        EXPECT_FALSE(c.changed(before));
        EXPECT_TRUE(c.changed(after));
        EXPECT_TRUE(c.changed(def));
    }
}

// Copies of a node made from the source, and the nodes, outlive the source.
TEST_F(SharedInputs, NodesOutliveTheirSource) {
    impl::Node* a = make(def, "a");
    def->decRef();
    def = nullptr;
    impl::Node* copy = make(a, "copy");
    EXPECT_EQ(gain(copy), 0.5);
    EXPECT_EQ(place(copy), kPlace);
    EXPECT_EQ(tag(a), "warm");
    EXPECT_EQ(copy->inputByName("gain")->path(), "copy.gain");
}

// Whether each input of `node` is still the shared entry (true) or the node's own (false), in
// list order.
std::vector<bool> sharing(const impl::Node* node) {
    std::vector<bool> shared;
    for (uint64 i = 0; i < node->inputCount(); ++i)
        shared.push_back(node->storedInput(i)->ownerNode() != node);
    return shared;
}

// Walks that only read, or that are after one input, leave the others shared.
TEST_F(SharedInputs, LookupsHandOutOnlyTheInputTheyReach) {
    impl::Node* bend = make(def, "bend");
    bend->setBases(qm::StringVector{"modifier"});
    bend->createInput("modifies", AttrType_String)->set("gain");
    def->createArray("modifiers", AttrType_Node);
    // gain, tag, place, targets, weights, modifiers
    const struct {
        const char* what;
        std::function<void(impl::Node*)> walk;
        std::vector<bool> left;
    } cases[] = {
        {"element path",
         [](impl::Node* n) { EXPECT_NE(n->findInput("weights[1]"), nullptr); },
         {true, true, true, true, false, true}},
        {"full path",
         [](impl::Node* n) { EXPECT_NE(n->findInput("lamp.tag"), nullptr); },
         {true, false, true, true, true, true}},
        {"prefix of a name",
         [](impl::Node* n) { EXPECT_EQ(n->findInput("ta"), nullptr); },
         {true, true, true, true, true, true}},
        {"hash",
         [](impl::Node* n) { n->hash(qm::StringVector()); },
         {true, true, true, true, true, true}},
        {"modifiers",
         [&](impl::Node* n) {
             ASSERT_TRUE(n->inputByName("modifiers")->appendElement()->setNode(bend));
             n->collectModifiedInputs();
             EXPECT_TRUE(n->hasInput("gain_stash", AttrType_Real));
         },
         {false, true, true, true, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        impl::Node* node = make(def, "lamp");
        c.walk(node);
        EXPECT_EQ(sharing(node), c.left);
    }
}

// A material passes over its "preview" settings whether or not they were handed out.
TEST_F(SharedInputs, AMaterialsHashIgnoresItsPreviewWhetherHandedOutOrNot) {
    auto* material = new impl::Node(&scene, "material", "glass");
    made.push_back(material);
    in(material, "ior", AttrType_Real)->setReal(1.5);
    in(material, "preview", AttrType_Object)->createInput("samples", AttrType_Int)->setInt(4);
    impl::Node* node = make(material, "glass");
    const uint64 untouched = node->hash(qm::StringVector());
    node->inputByName("preview");
    EXPECT_EQ(node->hash(qm::StringVector()), untouched);
    node->inputByName("preview")->input("samples")->setInt(64);
    EXPECT_EQ(node->hash(qm::StringVector()), untouched);
    node->inputByName("ior")->setReal(2);
    EXPECT_NE(node->hash(qm::StringVector()), untouched);
}

// The copies a source keeps for the nodes made from it go with the inputs they were made from:
// a source whose inputs come and go, or which is copied again and again, holds no more copies.
TEST_F(SharedInputs, ASourceHoldsNoCopiesOfInputsItNoLongerHas) {
    const auto copyAndRelease = [&](impl::Node* source) {
        source->cloneInto(&scene, "copy")->decRef();
    };
    // The removed inputs are held to the end, as handles would hold them, so that every new
    // input has an address of its own.
    std::vector<impl::Input*> removed;
    const struct {
        const char* what;
        std::function<void()> round;
    } cases[] = {
        {"input re-made",
         [&] {
             impl::Input* extra = in(def, "extra", AttrType_Real);
             extra->setReal(1);
             copyAndRelease(def);
             extra->incRef();
             removed.push_back(extra);
             def->removeInput(String("extra"));
         }},
        {"copied again", [&] { copyAndRelease(def); }},
        {"changed and copied again",
         [&] {
             def->inputByName("gain")->setReal(gain(def) + 1);
             copyAndRelease(def);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.round();
        const qm::int64 settled = impl_inputInstanceCount() - qm::int64(removed.size());
        for (int i = 0; i < 20; ++i) c.round();
        for (impl::Input* input : removed) input->decRef();
        removed.clear();
        EXPECT_EQ(impl_inputInstanceCount(), settled);
    }
}

// The source's list of inputs changed after a node was made from it: a later node gets every
// input the source now has, with its value, and still shares those the first node got where
// they stand unchanged.
TEST_F(SharedInputs, ASourceWhoseInputsMovedGivesLaterNodesTheRightInputs) {
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> sharedWithFirst;
    } cases[] = {
        {"sorted", [&] { def->sortByName(); }, {"gain", "targets", "weights"}},
        {"removed",
         [&] { def->removeInput(String("tag")); },
         {"gain", "place", "targets", "weights"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        impl::Node* first = make(def, "first");
        c.change();
        impl::Node* later = make(def, "later");
        ASSERT_EQ(later->inputCount(), def->inputCount());
        for (uint64 i = 0; i < def->inputCount(); ++i)
            EXPECT_EQ(later->storedInput(i)->nameText(), def->storedInput(i)->nameText());
        for (const char* name : c.sharedWithFirst) {
            const auto stored = [&](const impl::Node* node) {
                for (uint64 i = 0; i < node->inputCount(); ++i)
                    if (node->storedInput(i)->nameText() == name) return node->storedInput(i);
                return static_cast<impl::Input*>(nullptr);
            };
            EXPECT_EQ(stored(later), stored(first)) << name;
        }
        EXPECT_EQ(gain(later), 0.5);
        EXPECT_EQ(place(later), kPlace);
        if (def->hasInput("tag", AttrType_String)) {
            EXPECT_EQ(tag(later), "warm");
        }
        double weight = 0;
        later->inputByName("weights")->input(uint64{1})->asReal(weight, false, nullptr);
        EXPECT_EQ(weight, 0.75);
    }
}

// Several threads hand out the same fresh node's inputs at once (the engine's workers read one
// shared node so); each must get the one input the node made its own, with or without the
// source still alive (when it is gone, the node held the last reference to the shared copy).
struct SharedInputsConcurrency : SharedInputs {
    using HandOut = std::function<impl::Input*(impl::Node*, uint64, const String&)>;

    static void expectOneOwnInputEach(impl::Node* node, const HandOut& handOut) {
        constexpr int kThreads = 8;
        std::vector<String> names;
        for (uint64 i = 0; i < node->inputCount(); ++i)
            names.push_back(node->storedInput(i)->nameText());
        std::vector<std::vector<impl::Input*>> got(kThreads);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                for (uint64 i = 0; i < names.size(); ++i)
                    got[t].push_back(handOut(node, i, names[i]));
            });
        for (std::thread& thread : threads) thread.join();

        std::set<std::string> listed;
        for (uint64 i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].buf());
            impl::Input* own = node->storedInput(i);
            EXPECT_EQ(own->ownerNode(), node);
            for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t][i], own);
            listed.insert(own->nameText().buf());
        }
        EXPECT_EQ(listed.size(), 5u);
        EXPECT_EQ(node->inputCount(), 5u);
    }
};

TEST_F(SharedInputsConcurrency, ThreadsHandingOutOneNodesInputsGetItsOwnOnce) {
    const struct {
        const char* way;
        HandOut handOut;
    } ways[] = {
        {"name", [](impl::Node* n, uint64, const String& name) { return n->inputByName(name); }},
        {"index",
         [](impl::Node* n, uint64 index, const String&) { return n->inputByIndex(index); }},
        {"path", [](impl::Node* n, uint64,
                    const String& name) { return static_cast<impl::Input*>(n->findInput(name)); }},
    };
    constexpr int kRounds = 4;
    for (const bool dropSource : {false, true}) {
        std::vector<impl::Node*> fresh;
        for (int i = 0; i < kRounds * 3; ++i) fresh.push_back(make(def, "lamp"));
        if (dropSource) {
            def->decRef();
            def = nullptr;
        }
        for (int i = 0; i < kRounds * 3; ++i) {
            SCOPED_TRACE(::testing::Message()
                         << ways[i % 3].way << (dropSource ? ", source gone" : ""));
            expectOneOwnInputEach(fresh[i], ways[i % 3].handOut);
        }
    }
}

// A node's rarely used parts are made by their first use, which a subscription (under the observer
// lock) and a copy (under the inputs lock) may make at once: both keep what they made.
TEST_F(SharedInputsConcurrency, FirstSubscriptionAndFirstCopyAtOnceKeepBoth) {
    struct Silent : qm::vessa_sdk::NodeObserver {};
    constexpr int kRounds = 64;
    for (int round = 0; round < kRounds; ++round) {
        auto* source = new impl::Node(&scene, "lamp", "source");
        made.push_back(source);
        in(source, "gain", AttrType_Real)->setReal(0.5);
        Silent observer;
        impl::Node* copy = nullptr;
        std::latch start(2);
        std::thread subscriber([&] {
            start.arrive_and_wait();
            EXPECT_TRUE(source->subscribe(&observer));
        });
        std::thread copier([&] {
            start.arrive_and_wait();
            copy = source->cloneInto(&scene, "copy");
        });
        subscriber.join();
        copier.join();
        made.push_back(copy);
        EXPECT_EQ(make(source, "again")->storedInput(0), copy->storedInput(0));
        EXPECT_TRUE(source->unsubscribe(&observer));
    }
}

// Handlers run under their node's observer lock; one that reads another node's input must not
// wait for that node's observer lock, or two nodes whose handlers read each other deadlock.
TEST_F(SharedInputsConcurrency, HandlersReadingEachOthersNodeDoNotDeadlock) {
    struct ReadsOther : qm::vessa_sdk::NodeObserver {
        impl::Node* other = nullptr;
        void onInputChanged(const qm::vessa_sdk::Input&) override { tag(other); }
    };
    // Each node in a scene of its own: the recording scene serves one thread.
    RecordingScene otherScene;
    impl::Node* x = make(def, "x");
    impl::Node* y = def->cloneInto(&otherScene, "y");
    ReadsOther onX, onY;
    onX.other = y;
    onY.other = x;
    x->subscribe(&onX);
    y->subscribe(&onY);
    std::latch start(2);
    std::thread first([&] {
        start.arrive_and_wait();
        x->inputByName("gain")->setReal(1);
    });
    std::thread second([&] {
        start.arrive_and_wait();
        y->inputByName("gain")->setReal(2);
    });
    first.join();
    second.join();
    x->unsubscribe(&onX);
    y->unsubscribe(&onY);
    EXPECT_EQ(sharing(x)[1], false);
    EXPECT_EQ(sharing(y)[1], false);
    y->decRef();
}

}  // namespace
