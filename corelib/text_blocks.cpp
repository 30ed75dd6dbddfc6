#include "corelib/text_blocks.h"

#include <pthread.h>

#include <cstdlib>

#include "corelib/block_checkers.h"

namespace qm::impl {

namespace {

// Sizes that malloc hands out anyway (a multiple of 16 less its 8-byte header), so that a block
// rounded up to its class costs no more than an exact one would; with a record of 40 bytes they
// hold texts of up to 15, 31, 63 and 127 bytes.
constexpr uint64 kClassBytes[] = {56, 72, 104, 168};
constexpr uint32 kClasses = sizeof kClassBytes / sizeof kClassBytes[0];
// Enough for the texts of a few calls in flight; a thread that frees more than it makes (a
// consumer of another thread's texts) frees the rest.
constexpr uint32 kKept = 48;

uint32 classOf(uint64 bytes) {
    uint32 c = 0;
    while (c < kClasses && bytes > kClassBytes[c]) ++c;
    return c;
}

// A thread keeps blocks once it has taken or given its first one, unless a checker watches.
enum class ThreadState : uint32 { Unseen, Keeping, Watched, Ended };

// Constant-initialised and trivially destructible, so it is usable in every thread_local and
// static destructor; the kept blocks are freed by the departures below instead.
struct ThreadTexts {
    uint32 count[kClasses];
    ThreadState state;
    void* blocks[kClasses][kKept];
};
constinit thread_local ThreadTexts t_texts{};

// Frees the calling thread's kept blocks; texts released later on it go to free directly.
void leave(void* = nullptr) {
    ThreadTexts& texts = t_texts;
    texts.state = ThreadState::Ended;
    for (uint32 c = 0; c < kClasses; ++c)
        while (texts.count[c] > 0) std::free(texts.blocks[c][--texts.count[c]]);
}

// A thread that keeps blocks leaves when it ends, through a thread key: a thread_local destructor
// would keep the library mapped, once registered, until its thread ends, so that a host could not
// unload it. The key's destructors run after the thread's thread_local destructors, which may
// release texts. The main thread, which runs no key destructor, leaves with the static
// destructors; a thread that still keeps blocks when the library is unloaded leaves them behind.
struct Departures {
    Departures() { made = pthread_key_create(&key, &leave) == 0; }
    ~Departures() {
        leave();
        if (made) pthread_key_delete(key);
        made = false;
    }
    pthread_key_t key;
    bool made = false;
};
Departures g_departures;

void arrive(ThreadTexts& texts) {
    // Before the key is made (by static constructors that run first) no thread keeps blocks.
    if (!g_departures.made) return;
    if (aCheckerFollowsEveryBlock()) {
        texts.state = ThreadState::Watched;
        return;
    }
    // Any value but null has the key's destructor run.
    if (pthread_setspecific(g_departures.key, &texts) != 0) return;
    texts.state = ThreadState::Keeping;
}

[[gnu::noinline]] void* takeSlowly(ThreadTexts& texts, uint64 bytes, uint32 c) {
    if (texts.state == ThreadState::Unseen) arrive(texts);
    const bool exact = c == kClasses || texts.state == ThreadState::Watched;
    return std::malloc(exact ? bytes : kClassBytes[c]);
}

[[gnu::noinline]] void giveSlowly(ThreadTexts& texts, void* block, uint32 c) noexcept {
    if (texts.state == ThreadState::Unseen) arrive(texts);
    if (c < kClasses && texts.state == ThreadState::Keeping && texts.count[c] < kKept) {
        texts.blocks[c][texts.count[c]++] = block;
        return;
    }
    std::free(block);
}

}  // namespace

void* takeTextBlock(uint64 bytes) {
    const uint32 c = classOf(bytes);
    ThreadTexts& texts = t_texts;
    if (c == kClasses || texts.count[c] == 0) return takeSlowly(texts, bytes, c);
    return texts.blocks[c][--texts.count[c]];
}

void giveTextBlock(void* block, uint64 bytes) noexcept {
    const uint32 c = classOf(bytes);
    ThreadTexts& texts = t_texts;
    if (c < kClasses && texts.count[c] < kKept && texts.state == ThreadState::Keeping) {
        texts.blocks[c][texts.count[c]++] = block;
        return;
    }
    giveSlowly(texts, block, c);
}

uint64 keptTextBlocks() {
    uint64 kept = 0;
    for (const uint32 count : t_texts.count) kept += count;
    return kept;
}

}  // namespace qm::impl
