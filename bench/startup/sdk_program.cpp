// A host's smallest program: it links the shared library and asks it one thing.
#include "corelib/version.h"

int main() {
    return vessaBuildDate() != 0 ? 0 : 1;
}
