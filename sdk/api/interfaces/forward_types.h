#pragma once

// Types of the subsystems around the node model that its interfaces only pass by pointer; each is
// defined with its own subsystem.
namespace qm::vessa_sdk {
struct EvalCtx;
class Node;
class Input;
class NodeObserver;
}  // namespace qm::vessa_sdk

namespace qm::vessa_sdk::interfaces {
class IAttrInfo;
class IEnumItem;
class IInput;
class ILayout;
class ILibInfo;
class INode;
class INodeIterator;
class IOutput;
class IPath;
class IPathIterator;
class IScene;
class ISvg;
struct ModifyFlags;
}  // namespace qm::vessa_sdk::interfaces
