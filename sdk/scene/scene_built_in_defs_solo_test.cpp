// The built-in definitions are made on the first use in the process, which only a program of its
// own sees: here eight threads make their first scenes at once. The set is made from the image
// the build made of the text, which must give what a fresh parse of the text gives, in
// everything a definition holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/defs/built_in_defs_image.h"
#include "sdk/defs/defs_image.h"
#include "sdk/defs/defs_image_access.h"
#include "sdk/defs/defs_image_format.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/scene/scene.h"
#include "sdk/values/attr_info.h"

namespace {

namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;
using Scene = qm::RefersTo<interfaces::IScene>;

TEST(BuiltInDefs, FirstUseFromEightThreadsGivesEachSceneItsOwnDefinitions) {
    constexpr int kThreads = 8;
    std::vector<Scene> scenes(kThreads);
    std::vector<bool> loaded(kThreads, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            scenes[t] = Scene(impl_createScene());
            loaded[t] = scenes[t]->loadDefs("load-core-nodes-only");
        });
    for (std::thread& thread : threads) thread.join();
    // The parsed set is no scene of a host's: it takes no id and is not counted.
    EXPECT_EQ(impl_sceneInstanceCount(), kThreads);

    const qm::uint64 count = scenes[0]->defCount();
    EXPECT_GT(count, 50u);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(loaded[t]) << t;
        EXPECT_GE(scenes[t]->id(), 1);
        EXPECT_LE(scenes[t]->id(), kThreads);
        ASSERT_EQ(scenes[t]->defCount(), count);
        interfaces::INode* camera = scenes[t]->findDef("camera");
        ASSERT_NE(camera, nullptr);
        // Each scene's definitions are its own, bound to its own library object.
        EXPECT_EQ(camera->scene(false), scenes[t].impl());
        EXPECT_EQ(camera->libInfo(), scenes[t]->libInfo("vessa_nodes.vnf"));
        if (t > 0) {
            EXPECT_NE(camera, scenes[0]->findDef("camera"));
        }
    }
}

// A scene's definition can be changed without touching another scene's.
TEST(BuiltInDefs, ChangingOneScenesDefinitionLeavesTheOthersAlone) {
    Scene first(impl_createScene()), second(impl_createScene());
    ASSERT_TRUE(first->loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(second->loadDefs("load-core-nodes-only"));
    auto* mine = static_cast<impl::Node*>(first->findDef("camera"));
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->createInput("extra", qm::vessa_sdk::AttrType_Real), nullptr);
    EXPECT_NE(mine->findInput("extra"), nullptr);
    EXPECT_EQ(second->findDef("camera")->findInput("extra"), nullptr);
    EXPECT_EQ(second->defCount(), first->defCount());
}

// A scene's definition that takes texts of its own leaves the process's set, and so every other
// scene, reading the texts they had.
TEST(BuiltInDefs, ChangingOneScenesDefinitionTextsLeavesTheOthersAlone) {
    Scene first(impl_createScene()), second(impl_createScene());
    ASSERT_TRUE(first->loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(second->loadDefs("load-core-nodes-only"));
    auto* mine = static_cast<impl::Node*>(first->findDef("camera"));
    ASSERT_NE(mine, nullptr);
    const qm::String label = mine->label("en");
    mine->labels().set("en", "Mine");
    EXPECT_EQ(mine->label("en"), "Mine");
    EXPECT_EQ(second->findDef("camera")->label("en"), label);
    Scene later(impl_createScene());
    ASSERT_TRUE(later->loadDefs("load-core-nodes-only"));
    EXPECT_EQ(later->findDef("camera")->label("en"), label);
}

// Choices that an enum-values function lists are there in every scene.
TEST(BuiltInDefs, EnumFunctionChoicesReachEveryScene) {
    for (int round = 0; round < 2; ++round) {
        Scene scene(impl_createScene());
        ASSERT_TRUE(scene->loadDefs("load-core-nodes-only"));
        interfaces::INode* texture = scene->findDef("fileTexture");
        ASSERT_NE(texture, nullptr);
        auto* colorSpace = static_cast<impl::Input*>(texture->findInput("colorSpace"));
        ASSERT_NE(colorSpace, nullptr);
        ASSERT_NE(colorSpace->attrInfo(), nullptr);
        EXPECT_GT(colorSpace->attrInfo()->enumItemCount(), 1u) << round;
    }
}

}  // namespace

// ---- The image of the set, against a fresh parse of the text ----

namespace qm::vessa_sdk::impl {
namespace {

// Everything a definition holds, as text, walked in its own order. Descriptions and layout trees
// are numbered where first met in the whole walk, so that two sets dump alike only when they
// share them alike too. The choices a description lists on first use are read.
class SetDump {
public:
    String definition(Node& definition) {
        String out = String::format("type %s name %s (%s) abstract %d internal %d dirty %d\n",
                                    definition.type().buf(), definition.name().buf(),
                                    definition.typeDesc().buf(), int(definition.isAbstract()),
                                    int(definition.isInternal()), int(definition.dirty(false)));
        for (const String& base : definition.bases()) out += String("base ") + base + "\n";
        if (DefsImageAccess::hasTexts(definition)) {
            out += String("labels") + texts(DefsImageAccess::labels(definition)) + "\nhelps" +
                   texts(DefsImageAccess::helps(definition)) + "\n";
        }
        out += String("icon ") + definition.svgIcon(false) + "\nown icon " +
               definition.svgIcon(true) + "\n";
        layoutReference(definition.layout(), out);
        for (uint64 i = 0; i < definition.inputCount(); ++i)
            input(*definition.storedInput(i), 0, out);
        for (uint64 i = 0; i < definition.outputCount(); ++i) {
            const Output* output = definition.outputByIndex(i);
            out += String::format("output %s %s %d %s ", output->name().buf(),
                                  output->typeString().buf(), int(output->bufferType()),
                                  output->path().buf());
            out += info(output->attrInfo()) + "\n";
        }
        out += String("serialised\n") + definition.serialize(false, true) + "\n";
        out += String("help\n") + definition.htmlHelp(true, "en") + "\n";
        return out;
    }

private:
    // Every language of the texts, in byte order.
    static String texts(const TextsByLanguage& texts) {
        ds::Vector<String> languages = texts.keys();
        std::sort(languages.begin(), languages.end());
        String out;
        for (const String& language : languages)
            out += String(" ") + language + "='" + texts.find(language)->value + "'";
        return out;
    }

    static String value(const Value& value) {
        String out = String::format("%s", attrTypeName(value.tag));
        for (int i = defs_image::pointerWordIsData(value.tag) ? 1 : 0; i < Value::kWordCount; ++i)
            out += String::format(" %llx", (unsigned long long)value.payload[i]);
        if (value.holdsMatrix())
            for (int i = 0; i < value.matrixSize(); ++i)
                out += String::format(" %a", value.component(i));
        if (value.tag == AttrType_String) out += String(" '") + value.asString(String()) + "'";
        return out;
    }

    String info(interfaces::IAttrInfo* held) {
        if (!held) return "no description";
        for (int32 kind = 0; kind < kAttrTypeCount; ++kind)
            if (held == AttrInfo::blank(AttrType(kind))) return String::format("blank %d", kind);
        auto* described = static_cast<AttrInfo*>(held);
        if (const auto* known = m_infos.find(described))
            return String::format("description #%llu", (unsigned long long)known->value);
        const uint64 number = m_infos.size();
        m_infos.set(described, number);
        String out = String::format("description #%llu kind %d bounds of %d default %s",
                                    (unsigned long long)number, int(described->type()),
                                    int(DefsImageAccess::boundsKind(*described)),
                                    value(DefsImageAccess::defaultValue(*described)).buf());
        for (int i = 0; i < 4; ++i)
            if (const Value* bound = DefsImageAccess::bounds(*described, i))
                out += String::format(" bound%d %s", i, value(*bound).buf());
        out += String::format(" precision %llu step %a realtime %d units '%s' accepted '%s'",
                              (unsigned long long)described->precision(), described->step(),
                              int(described->realtime()), described->units().buf(),
                              described->accepted().join(",").buf());
        out += String(" labels") + texts(described->labels()) + " helps" +
               texts(DefsImageAccess::helps(*described));
        for (uint64 i = 0; i < described->enumItemCount(); ++i) {
            auto* item = static_cast<EnumItem*>(described->enumItem(i));
            out += String::format(" item %lld %lld %a '%s'", (long long)item->index(),
                                  (long long)item->intValue(), item->realValue(),
                                  item->strValue().buf());
            out += texts(item->labels()) + " /" + texts(item->helps());
        }
        return out;
    }

    void input(Input& input, int depth, String& out) {
        out += String::format("%*sinput %s %s meta %d %s ", depth * 2, "", input.name().buf(),
                              input.typeString().buf(), int(input.isMeta()),
                              value(DefsImageAccess::value(input)).buf());
        out += info(input.attrInfo()) + "\n";
        for (uint64 i = 0; i < DefsImageAccess::elementCount(input); ++i)
            this->input(*DefsImageAccess::elements(input)[i], depth + 1, out);
    }

    void layout(const interfaces::ILayout* entry, int depth, String& out) {
        out +=
            String::format("%*slayout %d '%s' '%s'%s %d %d %d\n", depth * 2, "", int(entry->type()),
                           entry->name().buf(), entry->path().buf(),
                           texts(DefsImageAccess::labels(*static_cast<const Layout*>(entry))).buf(),
                           int(entry->expand()), int(entry->attrType()), int(entry->arrayType()));
        for (uint64 i = 0; i < entry->layoutCount(); ++i) layout(entry->layout(i), depth + 1, out);
    }

    void layoutReference(const interfaces::ILayout* root, String& out) {
        if (!root) {
            out += "no layout\n";
            return;
        }
        if (const auto* known = m_layouts.find(root)) {
            out += String::format("layout #%llu\n", (unsigned long long)known->value);
            return;
        }
        const uint64 number = m_layouts.size();
        m_layouts.set(root, number);
        out += String::format("layout #%llu\n", (unsigned long long)number);
        layout(root, 0, out);
    }

    ds::HashMap<const AttrInfo*, uint64> m_infos;
    ds::HashMap<const interfaces::ILayout*, uint64> m_layouts;
};

// The two sets are alike, definition by definition, in order.
void expectSameSet(Scene& made, Scene& parsed) {
    ASSERT_EQ(made.defCount(), parsed.defCount());
    SetDump madeDump, parsedDump;
    for (uint64 i = 0; i < made.defCount(); ++i) {
        auto* a = static_cast<Node*>(made.findDef(i));
        auto* b = static_cast<Node*>(parsed.findDef(i));
        ASSERT_TRUE(a && b) << i;
        EXPECT_EQ(madeDump.definition(*a), parsedDump.definition(*b)) << b->type().buf();
    }
}

RefersTo<Scene> parsedFromText() {
    RefersTo<Scene> scene(new Scene(Scene::DefinitionStore{}));
    EXPECT_TRUE(scene->parseBuiltInText(String()));
    return scene;
}

// The error lines logged while it lives.
class ErrorLog {
public:
    ErrorLog() {
        // A message like the one just before it would be dropped.
        logNewLine();
        subscribeLog(this, [](void* self, LogType type, const char* text) {
            if (type == LogType::Error) static_cast<ErrorLog*>(self)->m_lines.push_back(text);
        });
        flushStartupMessages();
    }
    ~ErrorLog() { unsubscribeLog(this); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

TEST(BuiltInDefinitionSet, TheImageBuildsTheSetAFreshParseOfTheTextMakes) {
    RefersTo<Scene> fromImage(new Scene(Scene::DefinitionStore{}));
    {
        ErrorLog errors;
        ASSERT_TRUE(fromImage->makeBuiltInDefs(builtInDefsImage()));
        EXPECT_TRUE(errors.lines().empty()) << errors.lines().front();
    }
    EXPECT_GT(fromImage->defCount(), 50u);
    expectSameSet(*fromImage.impl(), *parsedFromText().impl());
}

TEST(BuiltInDefinitionSet, ASceneCopyMatchesAFreshParseOfTheText) {
    RefersTo<interfaces::IScene> scene(impl_createScene());
    ASSERT_TRUE(scene->loadDefs("load-core-nodes-only"));
    expectSameSet(*static_cast<Scene*>(scene.impl()), *parsedFromText().impl());
}

// Whichever compiler or build made the embedded image, it is byte for byte the one this process
// makes of the same text.
TEST(BuiltInDefinitionSet, TheEmbeddedImageIsTheOneThisProcessMakes) {
    RefersTo<Scene> parsed = parsedFromText();
    std::vector<Node*> definitions;
    for (uint64 i = 0; i < parsed->defCount(); ++i)
        definitions.push_back(static_cast<Node*>(parsed->findDef(i)));
    auto* library = static_cast<LibInfo*>(parsed->libInfo(kBuiltInLibPath));
    ASSERT_NE(library, nullptr);
    std::string image;
    String error;
    ASSERT_TRUE(writeDefsImage(definitions, library->record(), builtInDefsSource(), image, error))
        << error.buf();
    const std::span<const unsigned char> embedded = builtInDefsImage();
    ASSERT_EQ(image.size(), embedded.size());
    EXPECT_EQ(std::memcmp(image.data(), embedded.data(), image.size()), 0);
}

// A damaged image, or one made from another text, is refused with a logged reason, and the set
// is parsed from the text instead, the same set.
TEST(BuiltInDefinitionSet, ADamagedImageIsRefusedAndTheTextParsedInstead) {
    const std::span<const unsigned char> embedded = builtInDefsImage();
    const std::vector<unsigned char> good(embedded.begin(), embedded.end());
    const uint64 header = sizeof defs_image::kMagic;
    const auto withByte = [&](uint64 at, unsigned char byte) {
        std::vector<unsigned char> image = good;
        image[at] = byte;
        return image;
    };
    const auto cut = [&](uint64 size) {
        return std::vector<unsigned char>(good.begin(), good.begin() + std::ptrdiff_t(size));
    };
    // The string table's count follows the magic and three numbers.
    const uint64 version = header, textSize = header + 1;
    std::vector<unsigned char> hugeCount = good;
    {
        uint64 at = textSize;
        while (good[at] & 0x80) ++at;  // the text size
        ++at;
        while (good[at] & 0x80) ++at;  // the digest
        ++at;
        const std::vector<unsigned char> count = {0xff, 0xff, 0xff, 0xff, 0x0f};
        uint64 end = at;
        while (good[end] & 0x80) ++end;
        hugeCount.erase(hugeCount.begin() + std::ptrdiff_t(at),
                        hugeCount.begin() + std::ptrdiff_t(end + 1));
        hugeCount.insert(hugeCount.begin() + std::ptrdiff_t(at), count.begin(), count.end());
    }
    std::vector<unsigned char> extra = good;
    extra.push_back(0);
    const struct {
        const char* what;
        std::vector<unsigned char> image;
        const char* reason;
    } cases[] = {
        {"empty", {}, "another magic"},
        {"another magic", withByte(0, 'X'), "another magic"},
        {"another version", withByte(version, 2), "version 2"},
        {"made from another text", withByte(textSize, good[textSize] ^ 1), "another text"},
        {"a count beyond the bytes", hugeCount, "a count beyond the bytes left"},
        {"cut in the header", cut(header + 2), "cut short"},
        {"cut in the middle", cut(good.size() / 2), ""},
        {"cut before the last byte", cut(good.size() - 1), ""},
        {"a byte after the end", extra, "bytes after the last definition"},
    };
    RefersTo<Scene> parsed = parsedFromText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefersTo<Scene> scene(new Scene(Scene::DefinitionStore{}));
        ErrorLog errors;
        ASSERT_TRUE(scene->makeBuiltInDefs(c.image));
        ASSERT_EQ(errors.lines().size(), 1u);
        EXPECT_THAT(errors.lines()[0], ::testing::HasSubstr("image cannot be read"));
        EXPECT_THAT(errors.lines()[0], ::testing::HasSubstr(c.reason));
        expectSameSet(*scene.impl(), *parsed.impl());
    }
}

// No prefix of the image reads, nor makes anything to leak, and no damaged kind or count is
// believed: the reader refuses each with a reason.
TEST(BuiltInDefinitionSet, NoCutOrFlippedImageReads) {
    const std::span<const unsigned char> embedded = builtInDefsImage();
    const std::vector<unsigned char> good(embedded.begin(), embedded.end());
    RefersTo<Scene> scene(new Scene(Scene::DefinitionStore{}));
    const auto reads = [&](std::span<const unsigned char> image, String& error) {
        std::vector<Node*> made;
        const bool read = readDefsImage(image, builtInDefsSource(), scene.impl(),
                                        os::qmOpen(String()), made, error);
        for (Node* definition : made) definition->decRef();
        return read;
    };
    String error;
    ASSERT_TRUE(reads(good, error)) << error.buf();
    const uint64 step = std::max<uint64>(1, good.size() / 300);
    for (uint64 size = 0; size < good.size(); size += step) {
        EXPECT_FALSE(reads({good.data(), size}, error)) << size;
        EXPECT_FALSE(error.isEmpty()) << size;
    }
    // Every byte turned to 0xff in turn, over a stretch past the header: each either still
    // reads (a word or a text changed) or is refused, and nothing crashes or leaks.
    const int64 nodesBefore = impl_nodeInstanceCount();
    std::vector<unsigned char> flipped = good;
    for (uint64 at = 0; at < std::min<uint64>(good.size(), 4096); at += 7) {
        flipped[at] = 0xff;
        reads(flipped, error);
        flipped[at] = good[at];
    }
    EXPECT_EQ(impl_nodeInstanceCount(), nodesBefore);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl

// ---- What scenes share of the process's set ----

namespace qm::vessa_sdk::impl {
namespace {

// Whether copies of the text take a count. (A String never holds null; the test keeps the
// compiler from warning of a read through null.)
bool counts(const String& text) {
    const auto* record = static_cast<const qm::impl::String*>(text.impl());
    if (!record) return false;
    const int32 before = record->refCount();
    const String copy = text;
    return record->refCount() != before;
}

// The descriptions, texts and shared inputs a scene's copy of the process's set shares with it,
// and its nodes with that copy, are lifelong; a description a node's input takes for its own
// counts, and leaves the shared one as it was. Released scenes leave the shared ones intact for the
// next.
TEST(BuiltInDefinitionSet, WhatScenesShareOfTheProcessSetIsLifelong) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RefersTo<interfaces::IScene> scene(impl_createScene());
        ASSERT_TRUE(scene->loadDefs("load-core-nodes-only"));
        auto* definition = static_cast<Node*>(scene->findDef("xform"));
        ASSERT_NE(definition, nullptr);
        EXPECT_FALSE(counts(definition->type()));
        uint64 described = 0;
        for (uint64 i = 0; i < definition->inputCount(); ++i) {
            const Input& input = *definition->storedInput(i);
            EXPECT_FALSE(counts(input.nameText().text())) << input.nameText().buf();
            if (auto* info = static_cast<AttrInfo*>(input.attrInfo())) {
                EXPECT_TRUE(info->isLifelong()) << input.nameText().buf();
                ++described;
            }
        }
        EXPECT_GT(described, 0u);

        RefersTo<interfaces::INode> node(scene->createNode("xform", "", ""));
        ASSERT_FALSE(node.isNull());
        // The inputs the node shares with its definition's other copies are the process set's,
        // lifelong; the one it is handed is its own, and counted.
        auto* made = static_cast<Node*>(node.impl());
        uint64 sharedInputs = 0;
        for (uint64 i = 0; i < made->inputCount(); ++i) {
            const Input& input = *made->storedInput(i);
            if (input.ownerNode() == made) continue;
            EXPECT_TRUE(input.isLifelong()) << input.nameText().buf();
            ++sharedInputs;
        }
        EXPECT_GT(sharedInputs, 0u);
        auto* steps = static_cast<Input*>(node->findInput("steps"));
        ASSERT_NE(steps, nullptr);
        EXPECT_EQ(steps->ownerNode(), made);
        EXPECT_FALSE(steps->isLifelong());
        auto* shared = static_cast<AttrInfo*>(steps->attrInfo());
        ASSERT_NE(shared, nullptr);
        EXPECT_TRUE(shared->isLifelong());
        const String label = shared->label("en");
        ASSERT_TRUE(steps->setLabel("Mine", "en"));
        auto* own = static_cast<AttrInfo*>(steps->attrInfo());
        EXPECT_NE(own, shared);
        EXPECT_FALSE(own->isLifelong());
        EXPECT_EQ(shared->label("en"), label);
    }
}

// A set made in a scene of its own (not the process's) is counted as any other, and freed with
// its scene: the leak check of the sanitizer build sees to the freeing.
TEST(BuiltInDefinitionSet, ASetMadeInAStoreOfItsOwnCounts) {
    RefersTo<Scene> store(new Scene(Scene::DefinitionStore{}));
    ASSERT_TRUE(store->makeBuiltInDefs(builtInDefsImage()));
    auto* definition = static_cast<Node*>(store->findDef("xform"));
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(counts(definition->type()));
    uint64 counted = 0;
    for (uint64 i = 0; i < definition->inputCount(); ++i) {
        const Input& input = *definition->storedInput(i);
        EXPECT_TRUE(counts(input.nameText().text())) << input.nameText().buf();
        auto* info = static_cast<AttrInfo*>(input.attrInfo());
        if (info && info != AttrInfo::blank(info->type())) {
            EXPECT_FALSE(info->isLifelong()) << input.nameText().buf();
            ++counted;
        }
    }
    EXPECT_GT(counted, 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
