// Mock game frame built from the written PNGs, blended the way the game's renderer does it
// (sRGB values, straight alpha, bilinear scaling), so what we judge is what ships.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

#include "game/layout/screen_layout.h"
#include "layout.h"
#include "sprites.h"
#include "text.h"

namespace artgen {

namespace {

// Premultiplied sRGB-encoded pixels, as the renderer sees them.
struct Canvas {
    int w = 0, h = 0;
    // Row by row from the top. at() checks no bounds, so callers clip or clamp their coordinates
    // first.
    std::vector<Rgba> px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height)) {}
    Rgba& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// Reads an image file into premultiplied floats. out is replaced only once the pixels are decoded
// and converted, so after a failure it still holds what the caller put there.
bool load(const std::string& path, Canvas& out) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        std::fprintf(stderr, "artgen: cannot read %s: %s\n", path.c_str(), IMG_GetError());
        return false;
    }
    // RGBA32 is SDL's name for bytes in the order R, G, B, A on either endianness, which the row[x
    // * 4 + n] reads below depend on. raw is freed before the null check so that a failed
    // conversion does not leak it.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return false;
    out = Canvas(s->w, s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        // Rows are pitch bytes apart, which may be more than w * 4, so each row starts from the
        // pitch.
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const float a = float(row[x * 4 + 3]) / 255.0f;
            out.at(x, y) = {float(row[x * 4]) / 255.0f * a, float(row[x * 4 + 1]) / 255.0f * a,
                            float(row[x * 4 + 2]) / 255.0f * a, a};
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// Bilinear tap on straight-alpha texels, which is what the GPU filters, then premultiplied.
Rgba tap(const Canvas& src, float u, float v) {
    // Texel centres lie at half coordinates. After the shift, u = 3.5 becomes 3 with fx = 0 and
    // reads texel 3 alone, while u = 4 becomes 3.5 and mixes texels 3 and 4 equally.
    u -= 0.5f;
    v -= 0.5f;
    const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
    const float fx = u - float(x0), fy = v - float(y0);
    Rgba acc;
    float cr = 0, cg = 0, cb = 0, ca = 0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            // Clamping repeats the border texel: at u = 0 the pair is -1 and 0, and both read
            // column 0.
            const int x = std::clamp(x0 + i, 0, src.w - 1), y = std::clamp(y0 + j, 0, src.h - 1);
            const float wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            const Rgba& p = src.at(x, y);
            const Rgb straight = unpremul(p);
            // Colour and alpha are averaged separately and multiplied afterwards. Halfway between
            // opaque white and half-transparent black this gives colour 0.5, alpha 0.75 and a
            // stored 0.375; averaging the premultiplied values would give 0.5 and hide the edge
            // tint the game shows.
            cr += straight.r * wgt;
            cg += straight.g * wgt;
            cb += straight.b * wgt;
            ca += p.a * wgt;
        }
    }
    acc = {cr * ca, cg * ca, cb * ca, ca};
    return acc;
}

// Draws src centred at (cx, cy), scaled, with extra opacity; several taps per pixel when shrinking
// stand in for the mipmaps a renderer would not have either, so keep it modest.
void draw(Canvas& dst, const Canvas& src, float cx, float cy, float sx, float sy = -1,
          float alpha = 1.0f) {
    // A negative sy, the default, means the same scale as sx.
    if (sy < 0) sy = sx;
    const float w = float(src.w) * sx, h = float(src.h) * sy;
    const float left = cx - w * 0.5f, top = cy - h * 0.5f;
    // Rounds outward, so pixels the sprite covers only in part are visited, then clips to the
    // canvas, as at() does not. A sprite from 10.4 to 15.4 visits columns 10 to 15.
    const int x0 = std::max(0, int(std::floor(left))),
              x1 = std::min(dst.w, int(std::ceil(left + w)));
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(dst.h, int(std::ceil(top + h)));
    const int taps = 2;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Rgba sum;
            for (int j = 0; j < taps; ++j) {
                for (int i = 0; i < taps; ++i) {
                    // With two taps per axis the samples fall at 0.25 and 0.75 of the pixel.
                    const float px = float(x) + (float(i) + 0.5f) / taps;
                    const float py = float(y) + (float(j) + 0.5f) / taps;
                    const float u = (px - left) / sx, v = (py - top) / sy;
                    // A tap outside the sprite adds nothing, yet the divisor below stays at four,
                    // so a border pixel with two taps inside comes out at half coverage. That is
                    // what smooths the sprite's edges.
                    if (u < 0 || v < 0 || u > float(src.w) || v > float(src.h)) continue;
                    sum = sum + tap(src, u, v);
                }
            }
            // The pixels are premultiplied, so one factor over all the channels both averages the
            // taps and applies the opacity.
            sum = sum * (alpha / float(taps * taps));
            dst.at(x, y) = over(sum, dst.at(x, y));
        }
    }
}

// Anchors the left edge instead of the centre and scales the width alone; the height stays at full
// size. This lets a bar be shortened without moving its start.
void draw_left(Canvas& dst, const Canvas& src, float left, float cy, float sx) {
    draw(dst, src, left + float(src.w) * sx * 0.5f, cy, sx, 1.0f);
}

// Writes c as a PNG at the given scale, either whole or cut to crop, by drawing it into a second
// canvas of the output size. Sizes round down but never below one pixel. Without a crop the source
// is simply centred.
bool save(const Canvas& c, const std::string& path, float scale, const int* crop = nullptr) {
    int w = std::max(1, int(float(c.w) * scale)), h = std::max(1, int(float(c.h) * scale));
    float cx = float(w) * 0.5f, cy = float(h) * 0.5f;
    // Shifts the centre so that the crop's corner lands on the output's corner. For a 720 x 1280
    // frame, crop {100, 200, 300, 400} at scale 2 gives a 600 x 800 image with the centre at (520,
    // 880), which puts the frame's left edge at 520 - 720 = -200, or 100 frame pixels to the left.
    if (crop) {
        // crop = {x, y, w, h} in frame pixels, shown at `scale`.
        cx = (float(c.w) * 0.5f - float(crop[0])) * scale;
        cy = (float(c.h) * 0.5f - float(crop[1])) * scale;
        w = std::max(1, int(float(crop[2]) * scale));
        h = std::max(1, int(float(crop[3]) * scale));
    }
    Canvas out(w, h);
    draw(out, c, cx, cy, scale);
    // Canvas values are already sRGB; write them as-is.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < w; ++x) {
            const Rgba& p = out.at(x, y);
            // PNG stores straight alpha, so the premultiplication is undone here. The clamp comes
            // before the cast because a channel of 1.01 would round to 258 and wrap to 2 in a
            // byte.
            const Rgb st = unpremul(p);
            row[x * 4 + 0] = uint8_t(std::lround(clamp01(st.r) * 255));
            row[x * 4 + 1] = uint8_t(std::lround(clamp01(st.g) * 255));
            row[x * 4 + 2] = uint8_t(std::lround(clamp01(st.b) * 255));
            row[x * 4 + 3] = uint8_t(std::lround(clamp01(p.a) * 255));
        }
    }
    SDL_UnlockSurface(s);
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return ok;
}

// Plain label text the way the game's HUD would draw it.
void draw_label(Canvas& dst, const char* font_path, int size, const char* text, uint32_t rgb,
                float cx, float cy) {
    // SDL_ttf must be initialised before this runs. Each failure here just returns, so a font that
    // cannot be opened leaves the label out of the picture without failing the preview.
    TTF_Font* f = TTF_OpenFont(font_path, size);
    if (!f) return;
    // Rendered in white because only the alpha is used, as a coverage mask; the loop below fills
    // it with the wanted colour, premultiplied.
    SDL_Surface* raw = TTF_RenderUTF8_Blended(f, text, SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(f);
    if (!raw) return;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return;
    Canvas c(s->w, s->h);
    // rgb is packed as 0xRRGGBB: 0xf6e3c0 splits into 246, 227 and 192 before the division.
    const float r = float((rgb >> 16) & 0xff) / 255.0f, g = float((rgb >> 8) & 0xff) / 255.0f,
                b = float(rgb & 0xff) / 255.0f;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const float a = float(row[x * 4 + 3]) / 255.0f;
            c.at(x, y) = {r * a, g * a, b * a, a};
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    draw(dst, c, cx, cy, 1.0f);
}

// Sprites by name, loaded once from the sprite folder.
class Sprites {
  public:
    explicit Sprites(std::string dir) : dir_(std::move(dir)) {}
    // Returns null when the file cannot be loaded. The pointer goes into the cache, and since
    // std::map does not move its elements on insertion, it stays valid while further sprites are
    // loaded. A failed name is not cached, so asking again tries the file and prints the message
    // again.
    const Canvas* get(const std::string& name) {
        auto it = cache_.find(name);
        if (it == cache_.end()) {
            Canvas c(1, 1);
            if (!load(dir_ + "/" + name + ".png", c)) {
                // Stays set for good. Drawing code can then skip a missing sprite and carry on,
                // and write_preview checks the flag once the whole screen has been composed.
                missing_ = true;
                return nullptr;
            }
            it = cache_.emplace(name, std::move(c)).first;
        }
        return &it->second;
    }
    bool missing() const { return missing_; }

  private:
    std::string dir_;
    std::map<std::string, Canvas> cache_;
    bool missing_ = false;
};

// A screen laid out in the game's canvas units: 720 x 1280, origin at the centre, y up.
class Screen {
  public:
    // Holds a reference, so the Sprites object must outlive the screen; in exchange all the
    // screens share one cache.
    explicit Screen(Sprites& sprites) : sprites_(sprites), canvas(720, 1280) {}
    // Turns y-up units around the centre into y-down pixels: (0, 393) is drawn at (360, 247).
    // Later calls cover earlier ones, so the call order is the stacking order.
    void put(const std::string& sprite, float x, float y, float s = 1.0f, float alpha = 1.0f) {
        if (const Canvas* c = sprites_.get(sprite)) draw(canvas, *c, 360 + x, 640 - y, s, s, alpha);
    }
    // A child sprite placed by its centre in its parent's pixels (top-left origin).
    void put_on(const std::string& parent, float px, float py, const std::string& sprite, float sx,
                float sy, float s = 1.0f) {
        const Canvas* p = sprites_.get(parent);
        if (!p) return;
        // Undoes the parent's centring and flips y. In a 400 x 200 parent at (0, 60), a child at
        // (200, 50) lands at x = 0, y = 60 - 50 + 100 = 110, that is 50 above the parent's centre.
        // The parent's own size is used unscaled, so this fits only a parent that was put at scale
        // 1.
        put(sprite, px + sx - float(p->w) * 0.5f, py - sy + float(p->h) * 0.5f, s);
    }
    void label(int size, const char* text, uint32_t rgb, float x, float y) {
        draw_label(canvas, fonts::kGameText, size, text, rgb, 360 + x, 640 - y);
    }
    // Darkens what has been drawn so far and nothing after it, so it must come between the
    // backdrop and whatever should stay bright.
    void dim(float alpha) {
        for (auto& p : canvas.px)
            p = over(Rgba{0, 0, 0, alpha}, p);
    }
    Canvas& frame() { return canvas; }

  private:
    Sprites& sprites_;
    Canvas canvas;
};

// A piece's shape, rows of '#' for its blocks, as the game's table of kinds writes them.
using Shape = std::vector<const char*>;

// Calls put(dx, dy) for every block, with offsets in pitches from the shape's centre (y up).
void each_block(const Shape& shape, const std::function<void(float, float)>& put) {
    // The longest row sets the width, and each row is read up to its terminator, so rows may
    // differ in length. For kEll, three rows by two columns, the top left block is at (-0.5, 1)
    // and the bottom right one at (0.5, -1).
    const int rows = int(shape.size());
    int cols = 0;
    for (const char* r : shape)
        cols = std::max(cols, int(std::strlen(r)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; shape[size_t(r)][c]; ++c)
            if (shape[size_t(r)][c] == '#')
                put(float(c) - float(cols - 1) * 0.5f, float(rows - 1) * 0.5f - float(r));
}

// A piece resting in tray slot 0..2, at the game's slot spacing and tray scale; a locked one is
// drawn at half alpha with its padlock, as the tray check leaves it.
void tray_piece(Screen& s, float tray_y, int slot, int tone, const Shape& shape,
                bool locked = false) {
    const float scale = 0.5f * tess::Layout::kTrayContainerScale;
    const float pitch = tess::Layout::kPiecePitch * scale;
    // Slots 0, 1 and 2 become -1, 0 and 1 spacings from the middle.
    const float x = float(slot - 1) * tess::Layout::kSlotSpacing;
    const std::string sprite = "piece_" + std::to_string(tone);
    // Spacing and sprite size both follow pitch, so the blocks keep their proportions if the tray
    // scale changes.
    each_block(shape, [&](float dx, float dy) {
        s.put(sprite, x + dx * pitch, tray_y + dy * pitch, pitch / 84.0f, locked ? 0.5f : 1.0f);
    });
    // Drawn after the blocks so that the padlock lies on top of them, at full opacity.
    if (locked)
        s.put("mark_locked", x + tess::Layout::kLockMarkAt.x, tray_y + tess::Layout::kLockMarkAt.y);
}

// A piece held over the board: full size, with its shadow thrown down and to the right.
void held_piece(Screen& s, Vec2 at, int tone, const Shape& shape) {
    const float pitch = tess::Layout::kCellPitch;
    each_block(shape, [&](float dx, float dy) {
        s.put("shadow_piece", at.x + dx * pitch + 10, at.y + dy * pitch - 14, 0.9f);
    });
    // A second pass, after all the shadows: in a single loop the shadow of one block would fall on
    // a neighbour already drawn.
    const std::string sprite = "piece_" + std::to_string(tone);
    each_block(shape, [&](float dx, float dy) {
        s.put(sprite, at.x + dx * pitch, at.y + dy * pitch, 0.9f);
    });
}

const Shape kEll{"#.", "#.", "##"}, kSquare{"##", "##"}, kLine5{"#####"},
    kSquare3{"###", "###", "###"}, kTee{"###", ".#."}, kSkew{".##", "##."}, kCorner{"##", "#."},
    kDomino{"##"}, kLine3{"###"};

constexpr float kTrayY = -292.5f;

// dimmed halves the opacity of the placed blocks only; the background, the board and the tray stay
// as they are.
void draw_board(Screen& s, bool dimmed) {
    s.put("background", 0, 0);
    s.put("board", 0, 110);
    const char* grid[8] = {
        "........", "..##....", ".###...#", "##.#..##",
        "####.###", "###.####", "###.##.#", "##..###.",
    };
    // Cells are 76 apart and 3.5 is the middle of indices 0 to 7, so the top left cell is centred
    // at (-266, 376), the board itself being centred at y = 110.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (grid[r][c] == '#')
                s.put("BlockImage1", (float(c) - 3.5f) * 76, 110 + (3.5f - float(r)) * 76, 1,
                      dimmed ? 0.5f : 1.0f);
    s.put("tray_panel", 0, kTrayY);
}

// The board and tray of a game in progress, without anything held or praised.
void draw_game(Screen& s, bool dimmed) {
    draw_board(s, dimmed);
    tray_piece(s, kTrayY, 0, 3, kEll);
    tray_piece(s, kTrayY, 1, 2, kSquare);
    tray_piece(s, kTrayY, 2, 5, kLine3);
}

// A piece of every tone held over a half-full board, and a tray with a locked piece beside two
// free ones: the stains must read against empty grooves, placed blocks and the tray alike.
void draw_held(Screen& s) {
    draw_board(s, false);
    tray_piece(s, kTrayY, 0, 4, kTee);
    tray_piece(s, kTrayY, 1, 3, kSquare3, true);
    tray_piece(s, kTrayY, 2, 1, kDomino);
    const struct {
        Vec2 at;
        int tone;
        const Shape& shape;
    } held[] = {
        {{-190, 330}, 0, kTee},   {{40, 345}, 1, kDomino}, {{220, 300}, 2, kCorner},
        {{-190, 20}, 3, kSquare}, {{30, -60}, 4, kLine3},  {{215, 40}, 5, kSkew},
    };
    for (const auto& h : held)
        held_piece(s, h.at, h.tone, h.shape);
}

// Four trays that show every tone free and locked, each locked one beside free ones of other
// tones: no locked piece may pass for a free piece of another stain.
void draw_locked(Screen& s) {
    s.put("background", 0, 0);
    const struct {
        int tone;
        bool locked;
        const Shape& shape;
    } trays[4][3] = {
        {{0, false, kTee}, {0, true, kTee}, {1, false, kDomino}},
        {{1, true, kLine5}, {2, false, kSquare}, {2, true, kSquare}},
        {{3, false, kSquare3}, {3, true, kEll}, {4, false, kLine3}},
        {{4, true, kCorner}, {5, false, kSkew}, {5, true, kSkew}},
    };
    for (int t = 0; t < 4; ++t) {
        // The four trays stand at 450, 150, -150 and -450.
        const float y = 450 - float(t) * 300;
        s.put("tray_panel", 0, y);
        for (int slot = 0; slot < 3; ++slot) {
            const auto& p = trays[t][slot];
            tray_piece(s, y, slot, p.tone, p.shape, p.locked);
        }
    }
}

void draw_top_bar(Screen& s, float y) {
    const layout::TopBar& t = layout::kTopBar;
    s.put("plate_pause", t.pause_x, y);
    s.put("button_pause", t.pause_x, y);
    s.put("plate_top_score", t.score_x, y);
    s.put("plate_top_best", t.best_x, y);
    // An offset measured downwards from the plate's centre, hence the minus on n.y in a space
    // where y points up.
    const Vec2 n = layout::kTopPlateNumber;
    s.label(36, "1280", 0xffffff, t.score_x + n.x, y - n.y);
    s.label(36, "5120", 0xffffff, t.best_x + n.x, y - n.y);
}

// Serves as both the home and the end screen: new_best adds the two marks and changes nothing
// else. The signs are laid over a complete game picture, so whatever they leave uncovered shows
// the board and tray.
void draw_home(Screen& s, bool new_best) {
    draw_game(s, false);
    draw_top_bar(s, 427);
    s.put("title_logo", 0, 393);
    s.put("wood_bottom", 0, -320);
    using namespace layout;
    s.put("wood_puzzle", 0, kHomePuzzleY);
    s.put("wood_center", 0, kHomeCentreY);
    s.put("plate_best", 0, kBestPlateY, 0.97f);
    s.put("plate_score", 0, kScorePlateY, 0.97f);
    // The plate is drawn at 0.97, so the number's sideways offset shrinks with it.
    s.label(36, "5120", 0xffffff, kPlateNumber.x * 0.97f, kBestPlateY - kPlateNumber.y);
    s.label(36, "1280", 0xffffff, kPlateNumber.x * 0.97f, kScorePlateY - kPlateNumber.y);
    if (new_best) s.put("new_mark", kNewOnCentre.x, kHomeCentreY + kNewOnCentre.y);
    for (const auto& b : layout::kHomeButtons)
        s.put_on("wood_bottom", 0, -320, b.sprite, b.at.x, b.at.y);
    // After the buttons, so that none of them covers the mark.
    if (new_best) s.put("new_mark", kNewOnBottom.x, -320 + kNewOnBottom.y);
}

void draw_pause(Screen& s) {
    draw_game(s, true);
    draw_top_bar(s, 495);
    s.put("wood_top_pause", 0, 393);
    s.put("wood_bottom_pause", 0, -320);
    for (const auto& b : layout::kPauseButtons)
        s.put_on("wood_bottom_pause", 0, -320, b.sprite, b.at.x, b.at.y);
    // put_on counts down from the sign's top, so the subtraction makes a larger kThemeSwitchY move
    // the switch up.
    s.put_on("wood_bottom_pause", 0, -320, "btn_theme_dark", 360,
             320 - tess::Layout::kThemeSwitchY);
}

// The home screen goes first, the dimming covers it, and only then come the panel and its buttons,
// which therefore keep their full brightness. Seat positions are pixels from the panel's top left
// corner.
void draw_popup(Screen& s, const char* panel, const layout::Seat* seats, size_t count) {
    draw_home(s, false);
    s.dim(0.35f);
    s.put(panel, 0, 60);
    for (size_t i = 0; i < count; ++i)
        s.put_on(panel, 0, 60, seats[i].sprite, seats[i].at.x, seats[i].at.y);
}

// Takes the length from the array's type, so a table can gain or lose buttons without a count to
// update. It needs a real array; a pointer must go through the overload with a count.
template <size_t N>
void draw_popup(Screen& s, const char* panel, const layout::Seat (&seats)[N]) {
    draw_popup(s, panel, seats, N);
}

void draw_continue(Screen& s) {
    draw_game(s, true);
    draw_top_bar(s, 495);
    s.put("continue_title", 0, layout::kContinueTitleY);
    s.put("continue_counter_bg", 0, layout::kContinueCounterY);
    s.put("count_3", layout::kCountDigit.x, layout::kContinueCounterY - layout::kCountDigit.y);
    s.put("continue_btn", 0, layout::kContinueButtonY);
    s.put("continue_decline", 0, layout::kContinueDeclineY);
}

void draw_new_best(Screen& s) {
    draw_game(s, true);
    draw_top_bar(s, 495);
    s.put("best_effect", 0, 130);
}

// Puts the suffix before the last ".png": "out/frame.png" with "_intro" gives
// "out/frame_intro.png". A path without that ending gets the suffix at its end.
std::string with_suffix(const std::string& path, const char* suffix) {
    std::string out = path;
    const size_t dot = out.rfind(".png");
    out.insert(dot == std::string::npos ? out.size() : dot, suffix);
    return out;
}

}  // namespace

// Writes the game frame to out_path, then the splash and the other screens beside it under
// suffixed names, all with the same scale and crop. It stops at the first failure and returns
// false; pictures already written stay on disk.
bool write_preview(const std::string& dir, const std::string& out_path, float scale,
                   const int* crop) {
    Sprites sprites(dir);
    const auto get = [&](const std::string& name, Canvas& c) {
        return load(dir + "/" + name + ".png", c);
    };
    // Canvas has no default constructor, so each starts as a 1 x 1 placeholder that load replaces.
    Canvas bg(1, 1), board(1, 1), block(1, 1), glow(1, 1), tray(1, 1), text(1, 1), num(1, 1),
        plate(1, 1), pause(1, 1), shadow(1, 1);
    std::vector<Canvas> pieces(6, Canvas(1, 1));
    bool ok = get("background", bg) && get("board", board) && get("BlockImage1", block) &&
              get("BlockImage2", glow) && get("tray_panel", tray) && get("Sp_Text_2", text) &&
              get("Sp_Num_2", num) && get("plate", plate) && get("button_pause", pause) &&
              get("shadow_piece", shadow);
    for (int i = 0; i < 6 && ok; ++i)
        ok = get("piece_" + std::to_string(i), pieces[size_t(i)]);
    if (!ok) return false;

    Canvas frame(720, 1280);
    draw(frame, bg, 360, 640, 1);
    draw(frame, plate, 250, 145, 1);
    draw(frame, plate, 470, 145, 1);
    draw(frame, pause, 70, 145, 1);
    const char* label_font = fonts::kGameText;
    draw_label(frame, label_font, 20, "SCORE", 0xf6e3c0, 250, 125);
    draw_label(frame, label_font, 34, "1280", 0xffffff, 250, 160);
    draw_label(frame, label_font, 20, "BEST", 0xf6e3c0, 470, 125);
    draw_label(frame, label_font, 34, "5120", 0xffffff, 470, 160);

    // The board's top left corner: its centre at (360, 530) less 320 each way. This part works in
    // frame pixels with y pointing down, unlike Screen. Cell (0, 0) comes to (94, 264), the same
    // spot as draw_board's (-266, 376).
    const float bx = 360 - 320, by = 530 - 320;
    draw(frame, board, 360, 530, 1);
    const auto cell = [&](int r, int c) {
        return Vec2{bx + 54 + 76 * float(c), by + 54 + 76 * float(r)};
    };
    // '#' placed, 'o' previewed, '*' highlighted (row completed by the drop).
    const char* grid[8] = {
        "........", "..##....", ".###...#", "##.#..##",
        "####.###", "********", "###.##.#", "##..###.",
    };
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const Vec2 p = cell(r, c);
            if (grid[r][c] == '#') draw(frame, block, p.x, p.y, 1);
            if (grid[r][c] == '*') draw(frame, glow, p.x, p.y, 1);
        }
    }
    // A preview of the held piece on row 1.
    for (int c = 4; c < 7; ++c) {
        const Vec2 p = cell(1, c);
        draw(frame, block, p.x, p.y, 1, 1, 0.5f);
    }
    {
        // The T's stem, under the middle of its bar. All four preview cells are '.' in the grid
        // above; a change to the grid has to keep them empty, or the preview would overlap placed
        // blocks.
        const Vec2 p = cell(2, 5);
        draw(frame, block, p.x, p.y, 1, 1, 0.5f);
    }

    draw(frame, tray, 360, 932, 1);
    // Tray pieces at the game's slot spacing and scale: an L, a 2x2 and a line of three.
    const float ts = 0.5f * tess::Layout::kTrayContainerScale;
    const float tp = tess::Layout::kPiecePitch * ts;
    // cells holds {row, column} pairs, while the last two arguments are columns first, then rows.
    // They must match the extent of the cells, since they alone centre the piece in its slot.
    const auto tray_piece = [&](int slot, const Canvas& blk, std::vector<std::pair<int, int>> cells,
                                int cols, int rows) {
        const float cx = 360 + float(slot - 1) * tess::Layout::kSlotSpacing;
        for (auto [r, c] : cells) {
            const float x = cx + (float(c) - float(cols - 1) * 0.5f) * tp;
            const float y = 932.5f + (float(r) - float(rows - 1) * 0.5f) * tp;
            draw(frame, blk, x, y, tp / 84.0f);
        }
    };
    tray_piece(0, pieces[3], {{0, 0}, {1, 0}, {2, 0}, {2, 1}}, 2, 3);
    tray_piece(1, pieces[2], {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, 2, 2);
    tray_piece(2, pieces[5], {{0, 0}, {0, 1}, {0, 2}}, 3, 1);

    // A held T floating below the board, with its shadow.
    const float hp = 76;
    const std::vector<std::pair<int, int>> held = {{0, 0}, {0, 1}, {0, 2}, {1, 1}};
    const Vec2 hc{420, 1080};
    for (auto [r, c] : held) {
        // All the shadows before any block, as in held_piece. With y pointing down, +14 is the
        // downward shift that held_piece writes as -14.
        draw(frame, shadow, hc.x + float(c - 1) * hp + 10, hc.y + float(r) * hp + 14, 0.9f);
    }
    for (auto [r, c] : held) {
        draw(frame, pieces[1], hc.x + float(c - 1) * hp, hc.y + float(r) * hp, 0.9f);
    }

    draw(frame, text, 330, 330, 1);
    draw(frame, num, 600, 330, 0.8f);
    if (!save(frame, out_path, scale, crop)) return false;

    // The splash screen, written next to the game frame.
    Canvas intro_bg(1, 1), logo(1, 1), bar_bg(1, 1), bar(1, 1), icon(1, 1);
    if (!get("intro_bg", intro_bg) || !get("intro_logo", logo) || !get("intro_bar_bg", bar_bg) ||
        !get("intro_bar", bar) || !get("icon", icon)) {
        return false;
    }
    Canvas intro(720, 1280);
    draw(intro, intro_bg, 360, 640, 1);
    draw(intro, logo, 360, 420, 1);
    draw(intro, icon, 360, 700, 1);
    draw(intro, bar_bg, 360, 1000, 1);
    // Starts at x = 156 and squeezes the bar to 62% of its width, to show loading part of the way.
    draw_left(intro, bar, 360 - 204, 1000, 0.62f);
    if (!save(intro, with_suffix(out_path, "_intro"), scale, crop)) return false;

    // The screens around the game.
    const auto screen = [&](const char* suffix, const std::function<void(Screen&)>& compose) {
        // Each picture gets a fresh canvas but shares the sprite cache. Since missing() stays set,
        // a sprite absent from this screen keeps its picture from being saved.
        Screen s(sprites);
        compose(s);
        return !sprites.missing() && save(s.frame(), with_suffix(out_path, suffix), scale, crop);
    };
    return screen("_held", [](Screen& s) { draw_held(s); }) &&
           screen("_locked", [](Screen& s) { draw_locked(s); }) &&
           screen("_home", [](Screen& s) { draw_home(s, false); }) &&
           screen("_pause", [](Screen& s) { draw_pause(s); }) &&
           screen("_continue", [](Screen& s) { draw_continue(s); }) &&
           screen("_newbest", [](Screen& s) { draw_new_best(s); }) &&
           screen("_end", [](Screen& s) { draw_home(s, true); }) &&
           screen("_rateus",
                  [](Screen& s) { draw_popup(s, "pop_rateus", layout::kRateUsButtons); }) &&
           screen(
               "_driftstone",
               [](Screen& s) { draw_popup(s, "cross_driftstone", layout::kDriftstoneButtons); }) &&
           screen("_quillmere",
                  [](Screen& s) { draw_popup(s, "cross_quillmere", layout::kQuillmereButtons); }) &&
           screen("_quit", [](Screen& s) { draw_popup(s, "pop_quit", layout::kQuitButtons); }) &&
           screen("_cross", [](Screen& s) { draw_popup(s, "pop_cross", layout::kCrossButtons); }) &&
           screen("_save", [](Screen& s) {
               draw_popup(s, "pop_gamesave", layout::kSaveButtons);
               // 60 is the height at which draw_popup centres the panel; the two must change
               // together. kSaveScore counts downwards from that centre, so its y is subtracted.
               s.label(44, "5120", 0xffffff, layout::kSaveScore.x, 60 - layout::kSaveScore.y);
           });
}

// Lays the images out in one row with 10-pixel gaps on a plain background. All are loaded before
// anything is drawn, so one unreadable file means that no sheet is written. An empty list still
// gives a blank 10 x 20 sheet.
bool write_sheet(const std::vector<std::string>& files, const std::string& out_path, float zoom,
                 uint32_t bg) {
    std::vector<Canvas> imgs;
    for (const auto& f : files) {
        Canvas c(1, 1);
        if (!load(f, c)) return false;
        imgs.push_back(std::move(c));
    }
    // Starts with the left margin, and each image adds its own width plus a gap: two 84-pixel
    // images at zoom 1 make 10 + 94 + 94 = 198.
    int total_w = 10, max_h = 0;
    for (const auto& c : imgs) {
        total_w += int(float(c.w) * zoom) + 10;
        max_h = std::max(max_h, int(float(c.h) * zoom));
    }
    Canvas sheet(total_w, max_h + 20);
    const Rgba back{float((bg >> 16) & 0xff) / 255.0f, float((bg >> 8) & 0xff) / 255.0f,
                    float(bg & 0xff) / 255.0f, 1};
    for (auto& p : sheet.px)
        p = back;
    float x = 10;
    for (const auto& c : imgs) {
        const float w = float(c.w) * zoom;
        // draw wants a centre, so half the zoomed size is added; tops align at 10, and shorter
        // images leave background below them.
        draw(sheet, c, x + w * 0.5f, 10 + float(c.h) * zoom * 0.5f, zoom);
        x += w + 10;
    }
    return save(sheet, out_path, 1.0f);
}

}  // namespace artgen
