#pragma once

#include <memory>
#include <vector>

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "nodes/framework/reference_file_stamp.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/model/node.h"

// Reading the file of a reference node into a scene, and the references nested in it.
namespace qm::vessa_sdk::nodes {

// An iterator as the model hands it over: with one reference, the caller's to release.
template <class T>
using Taken = std::unique_ptr<T, decltype([](T* taken) { taken->decRef(); })>;

// The files being read, from the top reference's file down to the one being read now.
using ReferenceChain = std::vector<ReferenceFileStamp>;

// Reads `stamp`'s file for `ref` and, recursively, the files its reference nodes name; every
// file read is appended to `stamps`. At the first level (`ref` is `top`) the file is read into
// `ref`'s reference scene; below it into a copy of the template scene, whose world is then
// cloned under `ref`.
void readReference(impl::Node& top, impl::Node& ref, const ReferenceFileStamp& stamp,
                   ReferenceChain chain, ds::Vector<ReferenceFileStamp>& stamps);

// The reference nodes under `node` that name a path, once each, in path order.
std::vector<impl::Node*> referenceNodesUnder(impl::Node& node);

// The chain's file names joined by " -> ".
String referenceChainText(const ReferenceChain& chain);

// Points the settings at no camera, environment, sun, ground plane, pass or live lights and
// removes every node of those kinds: the host's own take their place.
void stripSceneSettings(interfaces::IScene& scene);

// Lets clones made from `scene` take its buffers instead of copying them.
void markBufferOwnership(interfaces::IScene& scene);

// Writes `_path`, `_mtime` and `_hash` on `node`: the file it was read from and the hash of its
// children when read.
void stampReferenceNode(impl::Node& node, const ReferenceFileStamp& stamp, uint64 childrenHash);

// The hash of `node`'s children input; 0 without one.
uint64 childrenHash(impl::Node& node);

}  // namespace qm::vessa_sdk::nodes
