#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "corelib/types.h"

namespace qm::vessa::Geometry {

// Faces, corners or vertices per task of a mesh's loops: enough work that handing a block out
// costs little beside it.
constexpr uint64 kMeshBlock = 4096;

// body(j) for every j in [0, count), in blocks of about `block` indices spread over the task
// pool's threads. The body must not depend on the order of the indices.
template <class Body>
void forEachInBlocks(uint64 count, uint64 block, const Body& body) {
    tbb::parallel_for(tbb::blocked_range<uint64>(0, count, block),
                      [&](const tbb::blocked_range<uint64>& range) {
                          for (uint64 j = range.begin(); j < range.end(); ++j) body(j);
                      });
}

}  // namespace qm::vessa::Geometry
