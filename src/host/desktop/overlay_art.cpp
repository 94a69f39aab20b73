/*
 * Answers questions about overlay text and draws one shape for it: whether a text needs the Hangul
 * font, a sentence with its places filled, a width estimate and an RGBA bitmap. has_hangul and
 * estimate_text_width both walk their text through each_code_point, so damaged UTF-8 is treated
 * alike in both. Nothing is kept between calls, so their order does not matter.
 */
#include "host/desktop/overlay_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

namespace {
// Code points of a UTF-8 string; a byte that starts no valid sequence counts as one point of
// its own, so damaged text still gets a size.
template <class F>
void each_code_point(std::string_view s, F f) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            f(0xFFFDu);
            ++i;
            continue;
        }
        // The mask drops the lead byte's length marker: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. Continuation bytes then add six bits apiece, so EA B0 80 becomes 0xAC00.
        std::uint32_t cp = len == 1 ? b : b & (0x7Fu >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        f(ok ? cp : 0xFFFDu);
        // After a broken sequence the walk moves on by one byte, so a character inside it is still
        // read: C3 41 gives 0xFFFD and then "A".
        i += ok ? static_cast<std::size_t>(len) : 1;
    }
}

bool is_hangul(std::uint32_t cp) {
    return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) ||
           (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xA960 && cp <= 0xA97F) ||
           (cp >= 0xD7B0 && cp <= 0xD7FF);
}

bool is_wide(std::uint32_t cp) {
    return is_hangul(cp) || (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60);
}
}  // namespace

bool has_hangul(std::string_view utf8) {
    bool found = false;
    each_code_point(utf8, [&](std::uint32_t cp) { found = found || is_hangul(cp); });
    return found;
}

std::string fill_in(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A place is a single digit in braces. With two values "{1}" is replaced while "{2}" stays
        // as written; inserted values are not searched for further places.
        const bool place = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
                           pattern[i + 1] >= '0' && pattern[i + 1] <= '9' &&
                           static_cast<std::size_t>(pattern[i + 1] - '0') < values.size();
        if (!place) {
            out += pattern[i];
            continue;
        }
        out += values.begin()[pattern[i + 1] - '0'];
        i += 2;
    }
    return out;
}

float estimate_text_width(std::string_view utf8, float size) {
    float em = 0;
    each_code_point(utf8, [&](std::uint32_t cp) { em += is_wide(cp) ? 1.0f : 0.62f; });
    return em * size;
}

Image rounded_rect(int width, int height, int radius) {
    Image img;
    img.width = std::max(1, width);
    img.height = std::max(1, height);
    // Beyond half the shorter side the corners would overlap, and r could exceed `right`, which
    // the clamp in `alpha` does not allow.
    radius = std::clamp(radius, 0, std::min(img.width, img.height) / 2);
    img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 255);
    if (radius == 0) return img;
    const float r = static_cast<float>(radius);
    const float right = static_cast<float>(img.width) - r;
    auto alpha = [&](float px, float py) {
        // Distance outside the rounded outline, measured from the pixel's centre.
        const float cx = std::clamp(px, r, right);
        const float cy = std::clamp(py, r, static_cast<float>(img.height) - r);
        const float d = std::hypot(px - cx, py - cy) - r;
        // A pixel centre on the outline (d = 0) gets 0.5, rounded to 128; half a pixel inside is
        // opaque, half a pixel outside clear.
        return static_cast<std::uint8_t>(std::lround(std::clamp(0.5f - d, 0.0f, 1.0f) * 255));
    };
    for (int y = 0; y < img.height; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        // Between the corners every pixel of a row is as far from the outline: reckoned once (a
        // toast's bubble is made in the frame that shows it).
        const std::uint8_t between = alpha(r, py);
        std::uint8_t* row = img.rgba.data() + static_cast<std::size_t>(y) * img.width * 4;
        for (int x = 0; x < img.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            row[x * 4 + 3] = px >= r && px <= right ? between : alpha(px, py);
        }
    }
    return img;
}

}  // namespace eng
