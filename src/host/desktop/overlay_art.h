#pragma once
// Small drawing helpers shared by what the desktop draws over the game on a service's or the
// system's behalf (toasts, the service screens, the unlock banner).
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/media.h"
#include "engine/node.h"

namespace eng {

// The fonts the game hands down for these texts: one for Latin text, one for Hangul.
struct OverlayFonts {
    FontId latin = 0;
    FontId hangul = 0;
};

// True when the UTF-8 text holds a Hangul syllable or jamo.
bool has_hangul(std::string_view utf8);

// The font for this text.
inline FontId font_for(const OverlayFonts& fonts, std::string_view utf8) {
    return has_hangul(utf8) ? fonts.hangul : fonts.latin;
}

// `pattern` with {0}, {1}, ... replaced by the values: the texts the game hands down are whole
// sentences in the player's language, with their places for what is filled in.
std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values);

// A rough width of one line of text at `size`, for sizing what surrounds it: wide glyphs
// (Hangul and other CJK) count a full em, the rest nearly two thirds (bold faces).
float estimate_text_width(std::string_view utf8, float size);

// A filled rectangle with rounded corners, white on transparent with smooth edges; tint it
// through the image colour.
Image rounded_rect(int width, int height, int radius);

}  // namespace eng
