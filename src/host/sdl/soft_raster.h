#pragma once
// The software rasterizer behind the software renderer: textured and flat parallelograms with
// bilinear, mipmapped sampling, colour modulation and premultiplied blending into a 32-bit
// 0xAARRGGBB buffer. SDL's own software geometry path is several times too slow for a busy frame
// at 720x1280, so the software renderer draws with this instead.
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace eng::soft {

// Premultiplied 0xAARRGGBB with a mip chain. Every level carries a one-texel border repeating its
// edge, so bilinear taps never need bounds checks (and edges clamp the way a GPU clamps).
struct Texture {
    struct Level {
        int w = 0, h = 0, stride = 0;  // stride = w + 2
        std::vector<std::uint32_t> px;
        const std::uint32_t* row(int y) const {
            return px.data() + static_cast<std::size_t>(y + 1) * stride + 1;
        }
    };
    std::vector<Level> levels;
    bool opaque = false;
    bool mipped = false;  // the whole chain is there
    int width() const { return levels.empty() ? 0 : levels[0].w; }
    int height() const { return levels.empty() ? 0 : levels[0].h; }
};

inline constexpr int kMaxTextureSide = 16384;

// From straight-alpha 0xAARRGGBB rows; pitch in pixels. Empty texture on a bad size. Without
// `mips` only the first level is made; prepare_mips makes the rest when a quad first needs them.
Texture make_texture(const std::uint32_t* argb, int w, int h, int pitch_px, bool mips = true);

// Straight-alpha RGBA bytes laid out like a texture's first level: rows w + 2 pixels apart, the
// image one row down and one pixel in. A decoder writes here and the texture takes the buffer
// over, so a big sprite is never copied on its way in.
struct PaddedRgba {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;          // (w + 2) * (h + 2)
    static PaddedRgba sized(int w, int h);  // empty on a bad size
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(px.data()); }
    std::size_t size_bytes() const { return px.size() * sizeof(std::uint32_t); }
    std::size_t first_row_offset() const { return (static_cast<std::size_t>(w) + 3) * 4; }
    std::size_t pitch() const { return (static_cast<std::size_t>(w) + 2) * 4; }
};

// Takes the pixels over; the same texture make_texture gives for the same image.
Texture make_texture(PaddedRgba&& rgba, bool mips = true);

// Makes the rest of the mip chain if a quad with these edges samples below the first level.
// Not while anything draws from the texture.
void prepare_mips(Texture& tex, float exx, float exy, float eyx, float eyy);

struct Target {
    std::uint32_t* px = nullptr;
    int w = 0, h = 0;
    int stride = 0;  // in pixels
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Straight-alpha colour, each 0..1.
struct Tint {
    float r = 1, g = 1, b = 1, a = 1;
};

void fill(const Target& t, Rect r, std::uint32_t argb);

// Draws the parallelogram origin + u*ex + v*ey for u, v in [0, 1) (pixel centres decide), the
// texture's (0, 0) corner at the origin, or a flat colour when `tex` is null. Colour multiplies
// the texture; the result blends over the target. Pixels outside `clip` stay untouched. Shared
// edges of neighbouring quads are drawn once.
void draw_quad(const Target& t, Rect clip, const Texture* tex, float ox, float oy, float exx,
               float exy, float eyx, float eyy, Tint tint);
// The same, where `clip` is a part of `frame`, the clip a whole frame is drawn with: each pixel
// comes out as that whole frame's draw makes it (a row's texture steps start at the frame's
// edge), so a frame can be redrawn in parts.
void draw_quad(const Target& t, Rect clip, Rect frame, const Texture* tex, float ox, float oy,
               float exx, float exy, float eyx, float eyy, Tint tint);

// A texture resampled once to a fixed pixel size. Upright quads that keep their size from frame
// to frame draw from one of these: later frames only composite it.
// Grows without clearing what it adds: every pixel of a block is written before it is read, and
// a full-screen block would otherwise be cleared twice.
template <class T>
struct Uncleared : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Uncleared<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using BlockPixels = std::vector<std::uint32_t, Uncleared<std::uint32_t>>;

// Columns [x0, x1) of one row.
struct Span {
    int x0 = 0, x1 = 0;
};

struct Block {
    int w = 0, h = 0;
    bool opaque = false;
    BlockPixels px;           // premultiplied, w * h
    std::vector<Span> solid;  // each row's longest run of opaque pixels (empty when none)
};

// The pixels an upright quad of that size covers when placed at a whole-pixel origin.
void resample(Block& out, const Texture& tex, float w, float h);
// The same in parts, so a big block can be made on several threads: size it once, then make
// any split of its rows; true when the rows made are all opaque. Each row made notes its solid
// span.
void size_block(Block& out, float w, float h);
bool resample_rows(Block& out, const Texture& tex, float w, float h, int y0, int y1);
// A resampled block's width or height for a quad side of `s` pixels.
inline int block_side(float s) {
    return s > 0.5f ? static_cast<int>(std::ceil(s - 0.5f)) : 0;
}
// The block's top-left at pixel (x, y), modulated by the tint.
void draw_block(const Target& t, Rect clip, const Block& b, int x, int y, Tint tint);

}  // namespace eng::soft
