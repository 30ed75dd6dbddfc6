// A scene's built-in definitions are copies of the set parsed once per process; a copy must match
// a fresh parse of the embedded text in everything a host can read of a definition. The dump is
// also what any other way of making the set has to reproduce.
#include <gtest/gtest.h>

#include "sdk/api/interfaces/i_layout.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {
namespace {

void dumpLayout(const interfaces::ILayout* layout, int depth, String& out) {
    if (!layout) return;
    out +=
        String::format("%*slayout %d '%s' '%s' '%s' %d %d %d\n", depth * 2, "", int(layout->type()),
                       layout->name().buf(), layout->path().buf(), layout->label("en").buf(),
                       int(layout->expand()), int(layout->attrType()), int(layout->arrayType()));
    for (uint64 i = 0; i < layout->layoutCount(); ++i)
        dumpLayout(layout->layout(i), depth + 1, out);
}

// Everything a host reads of one definition, as text.
String dumpDefinition(interfaces::INode* node) {
    auto* definition = static_cast<Node*>(node);
    String out = String::format("type %s (%s) abstract %d internal %d\n", definition->type().buf(),
                                definition->typeDesc().buf(), int(definition->isAbstract()),
                                int(definition->isInternal()));
    for (const String& base : definition->bases()) out += String("base ") + base + "\n";
    for (const char* language : {"en", "es", "de"})
        out += String::format("label %s '%s' help '%s'\n", language,
                              definition->label(language).buf(), definition->help(language).buf());
    for (uint64 i = 0; i < definition->outputCount(); ++i) {
        const Output* output = definition->outputByIndex(i);
        out += String::format("output %s %d\n", output->name().buf(), int(output->type()));
    }
    out += String("icon ") + definition->svgIcon(false) + "\nown icon " +
           definition->svgIcon(true) + "\n";
    dumpLayout(definition->layout(), 0, out);
    out += String("serialised\n") + definition->serialize(false, true) + "\n";
    out += String("help\n") + definition->htmlHelp(true, "en") + "\n";
    return out;
}

TEST(BuiltInDefinitionSet, ASceneCopyMatchesAFreshParseOfTheText) {
    RefersTo<interfaces::IScene> scene(impl_createScene());
    ASSERT_TRUE(scene->loadDefs("load-core-nodes-only"));

    // Made the way the process's own set is made, which is parsed by now: this parse reads the
    // text again.
    RefersTo<Scene> fromText(new Scene(Scene::DefinitionStore{}));
    ASSERT_TRUE(fromText->parseBuiltInDefs());

    ASSERT_EQ(scene->defCount(), fromText->defCount());
    for (uint64 i = 0; i < scene->defCount(); ++i) {
        interfaces::INode* copied = scene->findDef(i);
        interfaces::INode* parsed = fromText->findDef(i);
        ASSERT_TRUE(copied && parsed) << i;
        EXPECT_EQ(dumpDefinition(copied), dumpDefinition(parsed)) << copied->type().buf();
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
