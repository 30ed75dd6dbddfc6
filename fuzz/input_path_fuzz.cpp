// Feeds arbitrary text to the input-path parser, which reads paths out of scene files. Any crash
// or sanitizer report is a bug; so is an element with a code outside 1..4, more elements than
// characters, or a walk by extract that loses or keeps an element.
#include <cstddef>
#include <cstdint>

#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/values/input_path.h"

namespace input_path_fuzz {

using qm::vessa_sdk::impl::InputPath;
using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    InputPath path = InputPath::parse(text);
    check(path.count() <= text.len());
    for (qm::uint64 i = 0; i < path.count(); ++i) {
        check(path[i].code >= InputPath::kFirst && path[i].code <= InputPath::kIndexNext);
        check(path[i].name.len() <= text.len());
    }

    for (qm::uint64 left = path.count(); left > 0; --left) {
        check(path.isLast(left - 1));
        path.extract(0);
        check(path.count() == left - 1);
    }
    check(path.extract(0).code == 0);
    return 0;
}

}  // namespace input_path_fuzz

VESSA_FUZZ_TARGET(input_path_fuzz, input_path_fuzz::initialize, input_path_fuzz::run);
