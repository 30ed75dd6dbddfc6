/*
 * Stamps a file when constructed; the initialisers rely on member order, as `path` reads `isFile`
 * and `name` reads `path`.
 */
#include "nodes/framework/reference_file_stamp.h"

namespace qm::vessa_sdk::nodes {

ReferenceFileStamp::ReferenceFileStamp(qm::Path file)
    : isFile(file.isFile()),
      modified(file.mtime()),
      path(isFile ? qm::Path::canonical(file.normalized()) : file.normalized()),
      name(qm::Path::file(path, false, true)) {}

}  // namespace qm::vessa_sdk::nodes
