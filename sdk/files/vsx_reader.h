#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "corelib/file.h"
#include "corelib/math_types.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "sdk/files/name_store.h"
#include "sdk/files/scene_file_limits.h"
#include "sdk/files/vsx_format.h"
#include "sdk/files/vsx_paths.h"
#include "sdk/files/vsx_records.h"
#include "sdk/values/input_path.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {
class SceneProgress;
}  // namespace qm::vessa_sdk

// Replaying a binary command file into a scene: nodes are created or reused, values set (with
// the inputs, arrays, objects and elements their paths need), nodes removed; connections and
// node references wait until the last command, so that they may name nodes made later.
namespace qm::vessa_sdk::impl {

class Input;
class Node;
class Scene;

// A Node value read for `input`, resolved by name (empty for no node) after the last command.
// The input is held, so a later remove command cannot take it away from under the entry.
struct VsxPendingReference {
    // Made in place: a handle's copy takes a reference of its own, and its release another
    // locked instruction.
    VsxPendingReference(Input* held, const char* name) : input(held), nodeName(name) {}

    RefersTo<Input> input;
    const char* nodeName;
};
struct VsxPendingConnection {
    String inputPath;
    String outputPath;
};
// Deques: a growing vector would copy every text and reference it holds at each step.
struct VsxPendingReferences {
    std::deque<VsxPendingReference> entries;
    NameStore names;  // where the entries' node names are kept
};
using VsxPendingConnections = std::deque<VsxPendingConnection>;

// The node an assign command names, found by name: the commands of one node come one after
// another, and the node found for the last is kept while the name and the scene's names stay.
// The scene's nodes are all of the model's own class.
class VsxCommandNode {
public:
    Node* find(Scene& scene, std::string_view name);

private:
    std::string m_name;
    Node* m_node = nullptr;
    uint64 m_version = 0;
    bool m_found = false;
};

// What the assign commands and path walks of one read share: the file, asked only for its
// position in messages, the read's budget of skipped array elements, the paths split so far,
// the node of the last command, and the room each command and referenced name is read into
// where the file's buffer does not hold them.
struct VsxWalk {
    File& file;
    ArrayGrowthBudget budget;
    VsxPaths paths;
    VsxCommandNode node;
    VsxAssignFields command;
    std::string_view referenced;
    std::string referencedRoom;
    // A Mat4 value read from the buffer waits here, not in a block of the value: an input of its
    // kind takes it through its own setter, which makes the one block the input keeps. Null
    // outside an assign's walk and for every other value.
    const math::Mat4* matrix = nullptr;
};

// What the create commands of one read share: the record each is read into, and the last type
// whose definition the scene was found to hold, which is not looked up again for the warning a
// missing one gives while the commands repeat it.
struct VsxCreates {
    VsxCreateCommand command{nullptr};
    String definedType;
};

// `file` is open for binary reading, just past the magic. The header goes into the scene's file
// fields. False at the first command that fails; what the commands before it did stays.
bool readVsx(Scene* scene, File& file, SceneProgress* progress);
bool readVsxCommands(Scene& scene, File& file, SceneProgress* progress);
// The create and assign commands start in `held` just past their code, which it consumes with
// what follows where it holds the whole command; else the fields are read from the file.
bool readVsxCreate(VsxCreates& creates, File& file, VsxHeldBytes& held, Scene& scene);
// False also for a path deeper than kMaxInputPathDepth and when the walk spent the budget.
bool readVsxAssign(VsxWalk& walk, VsxHeldBytes& held, Scene& scene,
                   VsxPendingReferences& references);
bool readVsxConnect(File& file, VsxPendingConnections& connections);
bool readVsxRemove(File& file, Scene& scene);

// The input that `path` (the elements after the node name) names on the node, created on the
// way with the kinds the path implies, with `value` set on it; null when any step fails.
Input* findOrCreateNodeInput(VsxWalk& walk, Node& node, Value& value, const InputPath& path);
// The same from element `index` on, below `parent`.
Input* findOrCreateChildInput(VsxWalk& walk, Input& parent, Value& value, const InputPath& path,
                              uint64 index);
// False, logged, for a path deeper than kMaxInputPathDepth.
bool withinPathDepth(const Node& node, const InputPath& path);
// Sets the value when the input's kind takes it (a Null input takes any). A buffer's block passes
// to the input, not copied: the value is left without it. A Mat4 value's components may come
// aside in `matrix` (the value then holds none): they are set as the value would set them.
bool setVsxValue(const File& file, Input* input, Value& value, const math::Mat4* matrix = nullptr);

bool resolveVsxReferences(Scene& scene, VsxPendingReferences& references);
bool resolveVsxConnections(Scene& scene, VsxWalk& walk, const VsxPendingConnections& connections);

}  // namespace qm::vessa_sdk::impl
