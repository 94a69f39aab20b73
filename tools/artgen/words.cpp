/*
 * Text lookups read one shared language and raise one shared flag, which taking it clears.
 */
#include "words.h"

namespace artgen {

namespace {
tess::Language g_language = tess::Language::en;
bool g_lettered = false;
}  // namespace

void set_language(tess::Language language) {
    g_language = language;
}

tess::Language language() {
    return g_language;
}

std::string say(T key) {
    g_lettered = true;
    return std::string(tess::Text(key, g_language));
}

bool take_lettered() {
    const bool was = g_lettered;
    // Without this reset, one sprite's lookup would also count for the next.
    g_lettered = false;
    return was;
}

}  // namespace artgen
