// Feeds arbitrary bytes to the render id counter as the content of its file. Any crash or
// sanitizer report is a bug; so is a result that is not what the file holds afterwards, or a
// counter that went down or past its end.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "corelib/dev_render_id.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace render_id_fuzz {

using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string path = vessa_fuzz::workFolder() + "/idRender.txt";
    vessa_fuzz::writeInput(path, data, size);
    const qm::uint32 id = qm::vessa::impl::advanceRenderIdFile(path.c_str());
    check(id >= 1);
    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    check(after == std::to_string(id));
    // A second step reads back what the first wrote.
    const qm::uint32 next = qm::vessa::impl::advanceRenderIdFile(path.c_str());
    check(next == (id < 1000000 ? id + 1 : id));
    return 0;
}

}  // namespace render_id_fuzz

VESSA_FUZZ_TARGET(render_id_fuzz, render_id_fuzz::initialize, render_id_fuzz::run);
