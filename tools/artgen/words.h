// The game's texts as the sprites letter them: from the game's table, in the language being
// drawn. A sprite that asks for a text while it is made is lettered, and is made once more for
// each other language (`<name>.ko.png` beside `<name>.png`).
#pragma once

#include <string>

#include "game/text/texts.h"

namespace artgen {

using tess::T;

void set_language(tess::Language language);
tess::Language language();
// The text in the language being drawn.
std::string say(T key);
// Whether a text was asked for since the last call.
bool take_lettered();

}  // namespace artgen
