// Hosts and node libraries call the interfaces through their virtual tables, so the order of the
// operations is part of the binary interface. These tests read each operation's slot from its
// member pointer (on this ABI a virtual member pointer holds 1 + the slot's byte offset) and pin
// the order, the generated typed blocks included.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "sdk/api/interfaces/entry_points.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_input_container.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/api/interfaces/node_observer.h"

namespace qm::vessa_sdk::interfaces {
namespace {

// Copies the member pointer's bytes and undoes the encoding. With 8-byte pointers, slot 4 is held
// as 1 + 4 * 8 = 33, and (33 - 1) / 8 gives 4 again. The class is deduced from the member pointer,
// so an operation inherited from a base yields its slot in that base's table.
template <class C, class F>
std::ptrdiff_t slotOf(F C::*member) {
    // Mirrors the two words of a member function pointer on this ABI. Only the first is read; the
    // second adjusts the object pointer and says nothing about the slot.
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    // Stops the build on an ABI whose member pointers have another size, where the copy below
    // would read the wrong bytes.
    static_assert(sizeof(member) == sizeof(Representation));
    Representation r;
    // Copied as bytes because the language has no cast from a member pointer to an integer.
    std::memcpy(&r, &member, sizeof r);
    // An even value is the address of an ordinary function, and the number returned below would
    // then mean nothing. The check records a failure but does not stop the test.
    EXPECT_EQ(r.pointer % 2, 1u) << "not a virtual member";
    return std::ptrdiff_t(r.pointer - 1) / std::ptrdiff_t(sizeof(void*));
}

// incRef, decRef and the two destructor entries of this ABI come first.
constexpr std::ptrdiff_t kFirstOwnSlot = 4;

// Pins the first slot and then requires each next one to be exactly one higher, which together fix
// the position of every listed operation. Slots 4, 5, 7 fail at entry 2, counted from zero, which
// is how an operation inserted in the middle of an interface shows up. Only listed operations are
// compared, so one appended to an interface has to be appended to its list too.
void expectConsecutive(const std::vector<std::ptrdiff_t>& slots, std::ptrdiff_t first) {
    // An assertion that returns at once, because front() on an empty vector is undefined.
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots.front(), first);
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], slots[i - 1] + 1) << "operation " << i << " of the list";
}

// Works only for a name with a single overload; otherwise the compiler cannot tell which member is
// meant.
#define SLOT(C, name) slotOf(&C::name)
// The cast picks one overload by its exact signature. Arguments come in parentheses so that their
// commas do not split the macro's own parameters, and the last parameter is left blank for a
// non-const member. For instance, SLOT_OF(C, set, bool, (IInput*), ) casts &C::set to
// bool(C::*)(IInput*).
#define SLOT_OF(C, name, Result, Arguments, Qualifier) \
    slotOf(static_cast<Result(C::*) Arguments Qualifier>(&C::name))

TEST(InterfaceSlots, IAttrHasNoCountingSlotsAndGeneratesTheKindTests) {
    // List order is the expected table order, so entries must be added where the operation stands
    // in the interface and not where they read well.
    std::vector<std::ptrdiff_t> slots = {
        SLOT(IAttr, name),  SLOT(IAttr, type),    SLOT(IAttr, typeString),
        SLOT(IAttr, desc),  SLOT(IAttr, node),    SLOT(IAttr, path),
        SLOT(IAttr, index), SLOT(IAttr, isInput), SLOT(IAttr, isOutput)};
// Adds one kind test for each typed value, in the order of the type list, between isOutput and
// attrInfo. A type added to that list therefore moves attrInfo and everything after it.
#define KIND_TEST_SLOT(Word, Type) slots.push_back(SLOT(IAttr, is##Word));
    VESSA_SDK_TYPED_VALUES(KIND_TEST_SLOT)
#undef KIND_TEST_SLOT
    for (std::ptrdiff_t slot : {SLOT(IAttr, attrInfo), SLOT(IAttr, setAttrInfo),
                                SLOT_OF(IAttr, accepts, bool, (const String&), const),
                                SLOT_OF(IAttr, accepts, bool, (INode*), const),
                                SLOT(IAttr, accepted), SLOT(IAttr, setAccepted), SLOT(IAttr, label),
                                SLOT(IAttr, setLabel), SLOT(IAttr, help), SLOT(IAttr, setHelp)})
        slots.push_back(slot);
    // Counting starts at 0 because this interface has no reference counting or destructor entries
    // in front of its own operations.
    expectConsecutive(slots, 0);
    // Deriving from IRefCounted would put the counting operations in front and shift every slot
    // checked above.
    static_assert(!std::is_base_of_v<IRefCounted, IAttr>);
}

TEST(InterfaceSlots, IInputContainer) {
    using C = IInputContainer;
    // The name and index forms of hasInput, input and removeInput are separate slots, each with
    // the name form first. Swapping two overloads in the interface would make a built host call
    // the wrong one.
    expectConsecutive(
        {SLOT(C, createInput), SLOT(C, createArray),
         SLOT_OF(C, hasInput, bool, (const String&, AttrType), const),
         SLOT_OF(C, hasInput, bool, (uint64, AttrType), const), SLOT(C, inputCount),
         SLOT_OF(C, input, IInput*, (const String&), ), SLOT_OF(C, input, IInput*, (uint64), ),
         SLOT_OF(C, removeInput, bool, (const String&), ),
         SLOT_OF(C, removeInput, bool, (uint64), ), SLOT(C, removeLastInput), SLOT(C, clearInputs)},
        0);
    // As for IAttr, the absence of this base is what lets the first operation sit in slot 0.
    static_assert(!std::is_base_of_v<IRefCounted, IInputContainer>);
}

TEST(InterfaceSlots, IInputWithItsGeneratedBlocks) {
    using C = IInput;
    // The list is put together in table order: these operations, the typed readers, the setters,
    // the shape queries and last the attribute info blocks.
    std::vector<std::ptrdiff_t> slots = {SLOT(C, hash),           SLOT(C, meta),
                                         SLOT(C, isMeta),         SLOT(C, parent),
                                         SLOT(C, canConnect),     SLOT(C, connect),
                                         SLOT(C, disconnect),     SLOT(C, connected),
                                         SLOT(C, output),         SLOT(C, canDisableOutput),
                                         SLOT(C, outputDisabled), SLOT(C, disableOutput),
                                         SLOT(C, disabledOutput), SLOT(C, isDisabledOutputMeta),
                                         SLOT(C, disabledInput),  SLOT(C, arrayType),
                                         SLOT(C, bufferType),     SLOT(C, appendElement),
                                         SLOT(C, containsElement)};
#define READ_SLOT(Word, Type) slots.push_back(SLOT(C, as##Word));
    VESSA_SDK_TYPED_VALUES(READ_SLOT)
#undef READ_SLOT
    slots.push_back(SLOT_OF(C, set, bool, (IInput*), ));
    // Taken after set(IInput*) is in the list and before the writers are added, so it is the index
    // the fifteenth writer, setNode, will get. The 14 counts the writers ahead of it; a type
    // placed before Node in the type list changes that number.
    const std::size_t setNode = slots.size() + 14;
// Pastes the word after "set", which leaves out the const char* overload of set(); that one is no
// typed value and is put in by hand below.
#define WRITE_SLOT(Word, Type) slots.push_back(SLOT(C, set##Word));
    VESSA_SDK_TYPED_VALUES(WRITE_SLOT)
#undef WRITE_SLOT
    // The text setter sits between setString and setNode.
    slots.insert(slots.begin() + std::ptrdiff_t(setNode), SLOT_OF(C, set, bool, (const char*), ));
    for (std::ptrdiff_t slot : {SLOT(C, valueToString), SLOT(C, defaultToString), SLOT(C, isArray),
                                SLOT(C, isArrayElement), SLOT(C, isObject), SLOT(C, isObjectArray)})
        slots.push_back(slot);
// The block list refers to these two macros by name, so they have to be defined under exactly
// these names before it is expanded. The lower-case block name builds the readers, as in
// defaultAsBool.
#define VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type) \
    slots.push_back(SLOT(C, block##As##Word));
// Uses the capitalised block name, as in setDefaultBool and setSoftMaxBuffer.
#define VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type) \
    slots.push_back(SLOT(C, set##Block##Word));
    VESSA_SDK_ATTR_INFO_BLOCKS
#undef VESSA_SDK_ATTR_INFO_READ
#undef VESSA_SDK_ATTR_INFO_WRITE
    expectConsecutive(slots, kFirstOwnSlot);
    // The list above is generated, so it can grow together with the interface and still be
    // consecutive. This fixed distance does not grow: from defaultAsBool to setSoftMaxBuffer, both
    // included, there must be 160 slots. A new type or block changes it.
    EXPECT_EQ(SLOT(C, setSoftMaxBuffer) - SLOT(C, defaultAsBool), 159);
    // The write of the first block directly follows a read of the softMax block, so a block's
    // writes do not come straight after its own reads.
    EXPECT_EQ(SLOT(C, setDefaultBool) - SLOT(C, softMaxAsBuffer), 1);
}

TEST(InterfaceSlots, IOutput) {
    using C = IOutput;
    // Both input overloads are const here, unlike those of IInputContainer, and the cast has to
    // say so to find them.
    std::vector<std::ptrdiff_t> slots = {SLOT(C, hash),
                                         SLOT(C, canConnect),
                                         SLOT(C, connect),
                                         SLOT(C, disconnect),
                                         SLOT(C, connected),
                                         SLOT(C, connectedTo),
                                         SLOT(C, bufferType),
                                         SLOT(C, inputCount),
                                         SLOT_OF(C, input, IInput*, (const String&), const),
                                         SLOT_OF(C, input, IInput*, (uint64), const)};
// The readers are generated in type list order and isNull follows them, so its slot depends on the
// length of that list.
#define READ_SLOT(Word, Type) slots.push_back(SLOT(C, as##Word));
    VESSA_SDK_TYPED_VALUES(READ_SLOT)
#undef READ_SLOT
    slots.push_back(SLOT(C, isNull));
    expectConsecutive(slots, kFirstOwnSlot);
}

TEST(InterfaceSlots, INode) {
    using C = INode;
    // Slots follow declaration order on this ABI: subscribe is 4, unsubscribe 5, unsubscribeAll 6,
    // and so on down to defineOutput. Moving or inserting a declaration shifts all that follow,
    // and a host built against the former order would then call a different operation without any
    // error from the linker. Overloads such as the two setPath forms are pinned one by one.
    expectConsecutive({SLOT(C, subscribe),
                       SLOT(C, unsubscribe),
                       SLOT(C, unsubscribeAll),
                       SLOT(C, meta),
                       SLOT(C, scene),
                       SLOT(C, hash),
                       SLOT(C, dirty),
                       SLOT(C, setDirty),
                       SLOT(C, type),
                       SLOT(C, typeDesc),
                       SLOT(C, bases),
                       SLOT(C, convertTo),
                       SLOT(C, isAbstract),
                       SLOT(C, isInternal),
                       SLOT_OF(C, isTypeOf, bool, (const String&), const),
                       SLOT_OF(C, isTypeOf, bool, (const StringVector&), const),
                       SLOT(C, id),
                       SLOT(C, name),
                       SLOT(C, label),
                       SLOT(C, help),
                       SLOT(C, layout),
                       SLOT(C, setLayout),
                       SLOT(C, displayName),
                       SLOT(C, setDisplayName),
                       SLOT(C, findInput),
                       SLOT(C, findOutput),
                       SLOT(C, parseInputPath),
                       SLOT_OF(C, hasOutput, bool, (const String&, AttrType), const),
                       SLOT_OF(C, hasOutput, bool, (uint64, AttrType), const),
                       SLOT(C, outputCount),
                       SLOT_OF(C, output, IOutput*, (const String&), const),
                       SLOT_OF(C, output, IOutput*, (uint64), const),
                       SLOT(C, createOutput),
                       SLOT_OF(C, removeOutput, bool, (const String&), ),
                       SLOT_OF(C, removeOutput, bool, (uint64), ),
                       SLOT(C, removeLastOutput),
                       SLOT(C, clearOutputs),
                       SLOT(C, isPath),
                       SLOT(C, asPath),
                       SLOT_OF(C, setPath, bool, (const String&), ),
                       SLOT_OF(C, setPath, bool, (const String&, const String&, const String&), ),
                       SLOT(C, children),
                       SLOT(C, indexIn),
                       SLOT(C, parentTo),
                       SLOT(C, unparentFrom),
                       SLOT_OF(C, paths, IPathIterator*, (const String&, bool), ),
                       SLOT_OF(C, paths, IPathIterator*, (const StringVector&, bool), ),
                       SLOT_OF(C, pathsTo, IPathIterator*, (INode*, bool), ),
                       SLOT_OF(C, pathsTo, IPathIterator*, (const String&, bool), ),
                       SLOT_OF(C, firstPathTo, IPath*, (INode*, bool), ),
                       SLOT_OF(C, firstPathTo, IPath*, (const String&, bool), ),
                       SLOT(C, libInfo),
                       SLOT(C, libPath),
                       SLOT(C, libID),
                       SLOT(C, hasNodeInit),
                       SLOT(C, hasNodePrep),
                       SLOT(C, hasNodeEval),
                       SLOT(C, hasNodeModify),
                       SLOT(C, hasNodeChanged),
                       SLOT(C, hasNodeFree),
                       SLOT(C, nodeInit),
                       SLOT(C, nodePrep),
                       SLOT(C, nodeEval),
                       SLOT(C, nodeModify),
                       SLOT(C, nodeChanged),
                       SLOT(C, nodeFree),
                       SLOT(C, nodeInitFn),
                       SLOT(C, nodePrepFn),
                       SLOT(C, nodeEvalFn),
                       SLOT(C, nodeModifyFn),
                       SLOT(C, nodeChangedFn),
                       SLOT(C, data),
                       SLOT(C, svgIcon),
                       SLOT(C, htmlHelp),
                       SLOT(C, dependencies),
                       SLOT(C, serialize),
                       SLOT(C, clone),
                       SLOT(C, checkMesh),
                       SLOT(C, pointCloudCount),
                       SLOT(C, pointCloud),
                       SLOT(C, renderSvg),
                       SLOT(C, defineOutput)},
                      kFirstOwnSlot);
}

TEST(InterfaceSlots, LibraryIteratorsAndPaths) {
    // Each interface has a table of its own, so counting starts again at 4 for each of them; the
    // 18 operations here take slots 4 to 21.
    expectConsecutive({SLOT(ILibInfo, load), SLOT(ILibInfo, ok), SLOT(ILibInfo, status),
                       SLOT(ILibInfo, summary), SLOT(ILibInfo, name), SLOT(ILibInfo, author),
                       SLOT(ILibInfo, description), SLOT(ILibInfo, url), SLOT(ILibInfo, prefix),
                       SLOT(ILibInfo, version), SLOT(ILibInfo, sdkVersion), SLOT(ILibInfo, id),
                       SLOT(ILibInfo, file), SLOT(ILibInfo, libPath), SLOT(ILibInfo, libHash),
                       SLOT(ILibInfo, vnfText), SLOT(ILibInfo, svgIcon), SLOT(ILibInfo, renderSvg)},
                      kFirstOwnSlot);
    expectConsecutive({SLOT(INodeIterator, count), SLOT(INodeIterator, contains),
                       SLOT(INodeIterator, first), SLOT(INodeIterator, next)},
                      kFirstOwnSlot);
    // Thirteen operations, from path in slot 4 to subdivision in slot 16.
    expectConsecutive({SLOT(IPath, path), SLOT(IPath, hash), SLOT(IPath, dirty), SLOT(IPath, nodes),
                       SLOT(IPath, count), SLOT(IPath, contains), SLOT(IPath, root),
                       SLOT(IPath, leaf), SLOT(IPath, parent), SLOT(IPath, transform),
                       SLOT(IPath, visible), SLOT(IPath, material), SLOT(IPath, subdivision)},
                      kFirstOwnSlot);
    // The two contains forms differ only in their pointer type, so their order can be pinned only
    // by naming each signature.
    expectConsecutive(
        {SLOT(IPathIterator, count), SLOT_OF(IPathIterator, contains, bool, (IPath*), const),
         SLOT_OF(IPathIterator, contains, bool, (INode*), const), SLOT(IPathIterator, first),
         SLOT(IPathIterator, next)},
        kFirstOwnSlot);
}

TEST(InterfaceSlots, NodeObserverHandlersThenTheDestructor) {
    using C = NodeObserver;
    // The five handlers take slots 0 to 4, which leaves no room for destructor entries in front of
    // them. Declaring the destructor first would move every handler.
    expectConsecutive({SLOT(C, onRemoved), SLOT(C, onRenamed), SLOT(C, onConverted),
                       SLOT(C, onInputChanged), SLOT(C, onInputConnected)},
                      0);
    // A host overrides only what it needs; the rest do nothing.
    struct RemovalCounter : NodeObserver {
        int removed = 0;
        void onRemoved() override { ++removed; }
    } observer;
    // Calls go through the base reference, as a caller that knows only the interface would make
    // them. onRenamed is not overridden, so the base's own body runs and the counter stays at 1.
    NodeObserver& base = observer;
    base.onRemoved();
    base.onRenamed("x");
    EXPECT_EQ(observer.removed, 1);
}

#undef SLOT
#undef SLOT_OF

}  // namespace
}  // namespace qm::vessa_sdk::interfaces
