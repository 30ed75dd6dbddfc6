// A node library that exports nothing but its definition text, which a helper library gives.
#include "corelib/export.h"

extern "C" const char* helperText();

QM_C_API const char* vnfText() {
    return helperText();
}
