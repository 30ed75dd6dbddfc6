#pragma once

// Picks one of two expansions by the word of a VESSA_SDK_TYPED_VALUES entry, for the typed blocks
// in which one word has its own shape. A user defines a probe for the word that differs,
//   #define VESSA_SDK_PROBE_NAME_Buffer ~, 1
// and writes VESSA_SDK_WORD_CHOICE(VESSA_SDK_PROBE_NAME_##Word, usual, special): the probe of
// the chosen word expands to two arguments and so moves the 1 into second place.
#define VESSA_SDK_SECOND_ARGUMENT(first, second, ...) second
#define VESSA_SDK_SECOND_OF(...) VESSA_SDK_SECOND_ARGUMENT(__VA_ARGS__)
#define VESSA_SDK_PROBE_FLAG(...) VESSA_SDK_SECOND_OF(__VA_ARGS__, 0, ~)
#define VESSA_SDK_CHOOSE_0(usual, special) usual
#define VESSA_SDK_CHOOSE_1(usual, special) special
#define VESSA_SDK_CHOOSE_BY(flag, usual, special) VESSA_SDK_CHOOSE_##flag(usual, special)
#define VESSA_SDK_CHOOSE(flag, usual, special) VESSA_SDK_CHOOSE_BY(flag, usual, special)
#define VESSA_SDK_WORD_CHOICE(probe, usual, special) \
    VESSA_SDK_CHOOSE(VESSA_SDK_PROBE_FLAG(probe), usual, special)
