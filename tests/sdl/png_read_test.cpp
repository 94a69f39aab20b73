// The quick PNG reader used at start-up: the same pixels SDL_image gives, and a clean refusal of
// any file it does not take or finds damaged (the loader then hands it to SDL_image).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/sdl/png_read.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // A file that cannot be opened comes back as an empty buffer, with no error raised here.
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// RGBA rows as SDL_image reads them.
Bytes codec_pixels(const Bytes& file, int& w, int& h) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    // The 1 hands the stream over: SDL_image closes it whether or not the load succeeds.
    SDL_Surface* s = IMG_Load_RW(rw, 1);
    // An empty result stands for failure, and w and h then keep the caller's values.
    if (!s) return {};
    // RGBA32 names a byte order, R first in memory on any machine, so the result can be compared
    // byte for byte with the quick reader's.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    w = rgba->w;
    h = rgba->h;
    Bytes out(static_cast<std::size_t>(w) * h * 4);
    // Rows are copied one at a time because a surface's pitch may be larger than w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<std::size_t>(w) * 4);
    SDL_FreeSurface(rgba);
    return out;
}

// Decoded into a buffer laid out as the renderer lays it out: padded rows, a border around.
bool quick_pixels(const Bytes& file, Bytes& out, int& w, int& h) {
    eng::png::Info info;
    if (!eng::png::read_header(file.data(), file.size(), info)) return false;
    w = info.width;
    h = info.height;
    // One spare pixel on each side of a row and one spare row above and below. For a 3x2 picture
    // the pitch is 20 bytes, the buffer 80, and the first pixel sits at 20 + 4 = 24, the offset
    // passed to decode.
    const std::size_t pitch = (static_cast<std::size_t>(w) + 2) * 4;
    Bytes padded(pitch * (static_cast<std::size_t>(h) + 2), 0xEE);
    if (!eng::png::decode(info, padded.data(), padded.size(), pitch + 4, pitch)) return false;
    out.assign(static_cast<std::size_t>(w) * h * 4, 0);
    // Drops the border, so the result has the same tight layout as codec_pixels and the two can be
    // compared whole.
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<std::size_t>(y) * w * 4], &padded[(y + 1) * pitch + 4],
                    static_cast<std::size_t>(w) * 4);
    return true;
}

// PNG integers are big-endian: 258 is appended as 00 00 01 02.
void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Exactly four bytes are read from type, so it needs no terminator. The length field counts the
// body alone, while the checksum covers type and body; that is why the start of the type is
// remembered.
void chunk(Bytes& png, const char* type, const Bytes& body) {
    put32(png, static_cast<std::uint32_t>(body.size()));
    std::size_t at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(png, libdeflate_crc32(0, &png[at], body.size() + 4));
}

// The defaults describe a file the quick reader takes, so a test names just the fields it varies.
// Designated initialisers must follow the order of declaration here.
struct Spec {
    int w = 3, h = 2;
    int colour = 6;  // 2: RGB, 6: RGBA
    int depth = 8;
    int interlace = 0;
    int parts = 1;  // image data chunks
    // Either empty or four bytes long, since chunk reads four.
    Bytes extra_chunk_type{};
    unsigned noise = 0;  // nonzero: random bytes from this seed rather than a smooth pattern
    // Cycles through PNG's five row filters, 0 to 4, so a picture needs at least five rows to meet
    // them all.
    std::function<std::uint8_t(int y)> filter = [](int y) {
        return static_cast<std::uint8_t>(y % 5);
    };
};

// A file made by hand: rows of a pattern or of noise under the given filter bytes (the stored
// bytes are taken as already filtered; both readers must undo each filter the same way). Noise
// makes every tie in the Paeth choice turn up.
Bytes make_png(const Spec& s) {
    // Colour types 0 and 3 also get three bytes a pixel; their files are used to test the header
    // check, which comes before any row is decoded.
    int channels = s.colour == 6 ? 4 : 3;
    std::mt19937 rng(s.noise);
    Bytes raw;
    for (int y = 0; y < s.h; ++y) {
        // Each row is led by its filter byte, so a row of a 3-pixel RGBA picture takes 1 + 12 = 13
        // bytes.
        raw.push_back(s.filter(y));
        for (int x = 0; x < s.w * channels; ++x)
            raw.push_back(static_cast<std::uint8_t>(s.noise ? rng() : x * 37 + y * 91 + 13));
    }
    Bytes packed(libdeflate_zlib_compress_bound(nullptr, raw.size()) + 64);
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    // The compressor returns the size it really used, and the buffer is trimmed to it.
    packed.resize(
        libdeflate_zlib_compress(c, raw.data(), raw.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, static_cast<std::uint32_t>(s.w));
    put32(ihdr, static_cast<std::uint32_t>(s.h));
    // Depth and colour type, then zeros for the compression and filter methods, then interlace.
    // This completes the 13 bytes that the height damage below relies on.
    ihdr.insert(ihdr.end(),
                {static_cast<std::uint8_t>(s.depth), static_cast<std::uint8_t>(s.colour), 0, 0,
                 static_cast<std::uint8_t>(s.interlace)});
    chunk(png, "IHDR", ihdr);
    if (!s.extra_chunk_type.empty())
        chunk(png, reinterpret_cast<const char*>(s.extra_chunk_type.data()), {0, 0, 0, 0, 0, 0});
    // Rounding up keeps the count at or below parts: 100 bytes in 5 parts gives steps of 21, so
    // four chunks of 21 and one of 16. With one part the step exceeds the size and everything goes
    // into one chunk.
    std::size_t step = packed.size() / static_cast<std::size_t>(s.parts) + 1;
    for (std::size_t at = 0; at < packed.size(); at += step)
        chunk(png, "IDAT",
              Bytes(packed.begin() + static_cast<std::ptrdiff_t>(at),
                    packed.begin() +
                        static_cast<std::ptrdiff_t>(std::min(at + step, packed.size()))));
    chunk(png, "IEND", {});
    return png;
}

class PngRead : public ::testing::Test {
  protected:
    void SetUp() override { IMG_Init(IMG_INIT_PNG); }
    void TearDown() override { IMG_Quit(); }

    void expect_same_as_codec(const Bytes& file, const std::string& what) {
        int w = 0, h = 0, cw = 0, ch = 0;
        Bytes quick;
        // A failed ASSERT leaves this helper only, so the calling loop goes on to the next file.
        ASSERT_TRUE(quick_pixels(file, quick, w, h)) << what;
        Bytes codec = codec_pixels(file, cw, ch);
        ASSERT_FALSE(codec.empty()) << what << ": " << IMG_GetError();
        EXPECT_EQ(w, cw) << what;
        EXPECT_EQ(h, ch) << what;
        EXPECT_TRUE(quick == codec) << what;
    }
};

TEST_F(PngRead, GivesTheCodecsPixelsForEveryShippedSprite) {
    int count = 0;
    for (const auto& e : fs::directory_iterator(fs::path(TESS_ASSET_DIR) / "sprites")) {
        if (e.path().extension() != ".png") continue;
        expect_same_as_codec(read_file(e.path()), e.path().filename().string());
        ++count;
    }
    // Without this, a folder holding no PNG files would pass.
    EXPECT_GT(count, 0);
}

TEST_F(PngRead, GivesTheCodecsPixelsForEveryFilterAndLayout) {
    // The last case's filter holds a reference to this generator, so it must outlive the cases.
    // The fixed seed keeps the chosen filters the same from run to run.
    std::mt19937 rng(5);
    // The 1x1 case uses the Paeth filter where there is no left, upper or upper-left neighbour, so
    // all three count as zero.
    const Spec cases[] = {
        {.w = 7, .h = 9, .colour = 6},  // every filter, RGBA
        {.w = 5, .h = 6, .colour = 2},  // every filter, RGB
        {.w = 64, .h = 40, .colour = 6, .noise = 1},
        {.w = 31, .h = 20, .colour = 2, .noise = 2},
        {.w = 50,
         .h = 50,
         .colour = 2,
         .noise = 3,
         .filter = [](int) -> std::uint8_t { return 4; }},
        {.w = 1, .h = 1, .colour = 6, .filter = [](int) -> std::uint8_t { return 4; }},
        {.w = 33, .h = 17, .colour = 6, .parts = 5},  // data in several chunks
        {.w = 4, .h = 4, .colour = 6, .extra_chunk_type = {'t', 'E', 'X', 't'}},  // ancillary
        {.w = 19, .h = 3, .colour = 2, .filter = [&](int) -> std::uint8_t { return rng() % 5; }},
    };
    for (const Spec& s : cases)
        expect_same_as_codec(make_png(s), std::to_string(s.w) + "x" + std::to_string(s.h) +
                                              " colour " + std::to_string(s.colour));
}

TEST_F(PngRead, LeavesFilesItDoesNotTakeToTheCodec) {
    // Each case departs from an acceptable file in one respect. Case in a chunk's first letter
    // matters: lower case marks it ancillary, upper case critical. tRNS is ancillary yet must be
    // refused, because it changes the pixels.
    const std::pair<const char*, Spec> cases[] = {
        {"palette", {.colour = 3}},
        {"grey", {.colour = 0}},
        {"16-bit", {.depth = 16}},
        {"interlaced", {.interlace = 1}},
        {"transparency chunk", {.extra_chunk_type = {'t', 'R', 'N', 'S'}}},
        {"unknown critical chunk", {.extra_chunk_type = {'Z', 'Z', 'Z', 'Z'}}},
        {"huge", {.w = eng::png::kMaxSide + 1, .h = 1}},
    };
    for (const auto& [what, spec] : cases) {
        Bytes file = make_png(spec);
        eng::png::Info info;
        // The refusal must come from the header step, before decode is called.
        EXPECT_FALSE(eng::png::read_header(file.data(), file.size(), info)) << what;
    }
}

TEST_F(PngRead, RefusesDamagedFilesWithoutReadingPastThem) {
    const Bytes good = make_png({.w = 6, .h = 5});
    // Gives the start of the first IDAT body, just past its type; the length field is 8 bytes
    // before it. The search starts after the 8-byte signature.
    auto idat_at = [&](const Bytes& f) {
        for (std::size_t i = 8; i + 8 < f.size(); ++i)
            if (std::memcmp(&f[i], "IDAT", 4) == 0) return i + 4;
        return std::size_t{0};
    };
    // Rewrites a chunk's checksum after an edit, so that a later check has to catch the damage.
    // body is where the chunk's body starts; the type in the 4 bytes before it is covered too.
    auto fix_crc = [](Bytes& f, std::size_t body, std::size_t length) {
        std::uint32_t crc = libdeflate_crc32(0, &f[body - 4], length + 4);
        for (int k = 0; k < 4; ++k)
            f[body + length + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    };
    auto idat_length = [&](const Bytes& f) {
        std::size_t at = idat_at(f) - 8;
        return static_cast<std::size_t>(f[at] << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3]);
    };
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> make;
    };
    // The end chunk takes 12 bytes, so cutting 12 removes just that, while cutting 20 also takes
    // the image chunk's checksum and its last 4 data bytes.
    const Damage damages[] = {
        {"a flipped bit in the image data", [&](Bytes& f) { f[idat_at(f) + 5] ^= 0x10; }},
        {"a wrong checksum on sound data", [&](Bytes& f) { f[idat_at(f) + idat_length(f)] ^= 1; }},
        {"the same, checksum fixed up (inflate or adler check fails)",
         [&](Bytes& f) {
             f[idat_at(f) + 5] ^= 0x10;
             fix_crc(f, idat_at(f), idat_length(f));
         }},
        {"a filter byte out of range",
         [&](Bytes& f) {
             // The whole file is rebuilt, so its checksums and compressed stream are valid and the
             // filter byte 9 is the one thing wrong.
             f = make_png({.w = 6, .h = 5, .filter = [](int) -> std::uint8_t { return 9; }});
         }},
        {"fewer rows than the header says",
         [&](Bytes& f) {
             // The header body starts at byte 16 and the height fills bytes 20 to 23. Raising 5 to
             // 6 calls for 6 * 25 = 150 bytes of rows where the data inflates to 125.
             f[23] = 6;  // height
             fix_crc(f, 16, 13);
         }},
        {"cut short", [&](Bytes& f) { f.resize(f.size() - 20); }},
        {"no end", [&](Bytes& f) { f.resize(f.size() - 12); }},
        {"chunk length past the end", [&](Bytes& f) { f[idat_at(f) - 8] = 0x7F; }},
    };
    for (const Damage& d : damages) {
        // Every damage starts from a fresh copy, so they do not add up.
        Bytes file = good;
        d.make(file);
        Bytes out;
        int w = 0, h = 0;
        // Refusal by either read_header or decode counts.
        EXPECT_FALSE(quick_pixels(file, out, w, h)) << d.what;
    }
    // Too small a buffer is refused before anything is written.
    eng::png::Info info;
    ASSERT_TRUE(eng::png::read_header(good.data(), good.size(), info));
    // Tightly packed, the picture needs 6 * 4 * 5 = 120 bytes; this is one short.
    Bytes small(6 * 4 * 5 - 1);
    EXPECT_FALSE(eng::png::decode(info, small.data(), small.size(), 0, 6 * 4));
}

}  // namespace
