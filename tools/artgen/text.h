// Text as a signed distance field: SDL_ttf only supplies glyph coverage; every look (outline,
// bevel, shadow, glow) is shaded from the distance field by the sprite code.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace artgen {

namespace fonts {
// Bold brush script from fonts-lobster: title, praise and combo badges.
extern const char* const kScript;
// Rounded sans from fonts-nanum.
extern const char* const kRounded;
// The face the game draws its text labels in, for the previews' numbers.
extern const char* const kGameText;
// Bold rounded Hangul from fonts-nanum-extra: every run with Hangul is lettered in it, whatever
// face the run names (the script faces have no Hangul).
extern const char* const kKorean;
}  // namespace fonts

struct TextRun {
    const char* font = fonts::kScript;
    std::string text;
    float size = 1.0f;  // relative size within the line; runs share one baseline
};

class TextShape {
  public:
    // Lays the runs out on one line and fits them, centred, into a box of (box_w, box_h) output
    // pixels whose centre is `centre`. Returns an empty shape (and logs) if a font is missing.
    static TextShape fit(const std::vector<TextRun>& runs, Vec2 centre, float box_w, float box_h);

    bool empty() const { return w_ == 0; }
    // Signed distance in output pixels, negative inside the letters.
    float sd(Vec2 p) const;
    // Glyph ink bounds in output pixels.
    float left() const { return origin_.x; }
    float top() const { return origin_.y; }
    float width() const { return ink_w_ * scale_; }
    float height() const { return ink_h_ * scale_; }
    // Bends the line into an arch whose middle rises by `px` output pixels.
    void set_arch(float px) { arch_ = px; }

  private:
    int w_ = 0, h_ = 0;
    float pad_x_ = 0, pad_y_ = 0;  // field pixels from the field's corner to the ink's
    float ink_w_ = 0, ink_h_ = 0;  // ink size in field pixels
    std::vector<float> field_;     // in field pixels
    float scale_ = 1.0f;           // output pixels per field pixel
    Vec2 origin_;                  // output position of the ink's top-left
    float arch_ = 0.0f;
};

}  // namespace artgen
