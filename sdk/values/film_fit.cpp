#include "sdk/api/film_fit.h"

#include <array>

namespace qm::vessa_sdk {

namespace {

// The words by value; horizontal, the default, also stands for every unknown word and value.
constexpr std::array<const char*, 4> kWords = {"horizontal", "vertical", "fill", "overscan"};

}  // namespace

FilmFit filmFitFromString(const String& text) {
    const String word = text.trim();
    for (size_t i = 1; i < kWords.size(); ++i)
        if (word.compareNoCase(kWords[i]) == 0) return static_cast<FilmFit>(i);
    return FilmFit_Horizontal;
}

String filmFitToString(FilmFit fit) {
    const auto index = static_cast<size_t>(fit);
    return kWords[index < kWords.size() ? index : 0];
}

}  // namespace qm::vessa_sdk
