#pragma once
// A quick reader for the PNG files the game ships: 8-bit RGB or RGBA, not interlaced, without a
// transparency chunk. It inflates the whole image in one call instead of row by row, which makes
// it several times faster than the general codec at start-up. Any other file, and any file it
// finds damaged, is left to the general codec, which decides what it holds.
#include <cstddef>
#include <cstdint>

namespace eng::png {

struct Info {
    int width = 0, height = 0;
    int channels = 0;  // 3 or 4 bytes per pixel in the file
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

inline constexpr int kMaxSide = 16384;

// The header of a file this reader takes; false for any other (or a damaged header).
bool read_header(const std::uint8_t* data, std::size_t size, Info& info);

// Writes the image as RGBA rows into `out` (`out_bytes` long), the first at `first_row`, each
// `pitch` bytes after the last. Where the space after the rows allows, the image is inflated
// there first, so no second image-sized buffer is needed. False when the file turns out damaged:
// a chunk whose checksum does not match, image data that does not inflate to the exact size.
bool decode(const Info& info, std::uint8_t* out, std::size_t out_bytes, std::size_t first_row,
            std::size_t pitch);

}  // namespace eng::png
