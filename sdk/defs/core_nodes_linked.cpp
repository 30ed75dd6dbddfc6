#include "corelib/os/module.h"
#include "sdk/defs/vnf_parser.h"

QM_C_API bool vessaCoreNodesLinked() {
    return true;
}

QM_C_API bool impl_vessaCoreNodesLinked() {
    return qm::os::qmSym("vessaCoreNodesLinked", nullptr) != nullptr;
}
