// Buttons: round wooden discs with a raised glyph, and pills with a raised caption.
#pragma once

#include <optional>
#include <string>

#include "game/text/texts.h"
#include "icons.h"
#include "raster.h"

namespace artgen {

// walnut and maple: the theme switch's faces, each in the wood it switches to.
enum class ButtonTone { warm, plain, green, red, stone, ink, walnut, maple };

// A disc of `size` pixels in the look of the pause button, which is its 96-pixel case; honey
// wood unless a tone is given.
Image make_round_button(int size, Icon icon, uint32_t seed,
                        std::optional<ButtonTone> tone = std::nullopt);

struct TextButton {
    int w = 210, h = 84;
    tess::T label = tess::T::art_ok;
    ButtonTone tone = ButtonTone::warm;
    std::optional<Icon> icon;  // a glyph before the caption
    uint32_t seed = 1;
    float label_w = 0;     // widest the caption may be (0: all the room there is)
    float label_h = 0.7f;  // caption height as a share of the pill's inner height
};

Image make_text_button(const TextButton& b);

}  // namespace artgen
