#include "nodes/framework/reference_file_stamp.h"

namespace qm::vessa_sdk::nodes {

ReferenceFileStamp::ReferenceFileStamp(Path file)
    : isFile(file.isFile()),
      modified(file.mtime()),
      path(isFile ? Path::canonical(file.normalized()) : file.normalized()),
      name(Path::file(path, false, true)) {}

}  // namespace qm::vessa_sdk::nodes
