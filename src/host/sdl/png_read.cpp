#include "host/sdl/png_read.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::png {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

struct Chunk {
    std::uint32_t type = 0;
    const std::uint8_t* body = nullptr;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
};

constexpr std::uint32_t tag(const char (&s)[5]) {
    return static_cast<std::uint32_t>(s[0]) << 24 | static_cast<std::uint32_t>(s[1]) << 16 |
           static_cast<std::uint32_t>(s[2]) << 8 | static_cast<std::uint32_t>(s[3]);
}

// Walks the chunks after the signature; false at the end of the data or on a cut-off chunk.
class Chunks {
  public:
    Chunks(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), at_(8) {}
    bool next(Chunk& c) {
        if (size_ - at_ < 12) return false;
        std::uint32_t length = be32(data_ + at_);
        if (length > 0x7FFFFFFFu || length > size_ - at_ - 12) return false;
        c.type = be32(data_ + at_ + 4);
        c.body = data_ + at_ + 8;
        c.length = length;
        c.crc = be32(data_ + at_ + 8 + length);
        at_ += 12 + static_cast<std::size_t>(length);
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_, at_;
};

bool crc_matches(const Chunk& c) {
    // The checksum covers the type and the body.
    std::uint32_t crc = libdeflate_crc32(0, c.body - 4, c.length + 4u);
    return crc == c.crc;
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#if defined(__SSE2__)
// Four-byte pixels, one at a time in 16-bit lanes: the filters that chain along the row.
__m128i load4(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
void store4(std::uint8_t* p, __m128i lanes) {
    std::int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
    std::memcpy(p, &v, 4);
}
__m128i abs16(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}
__m128i pick(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The same results as the byte loops below, four channels at once. Sums wrap by bytes (the
// high byte of each lane stays zero).
bool unfilter4(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n) {
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    switch (filter) {
        case 1:
            for (std::size_t i = 0; i < n; i += 4) {
                a = _mm_add_epi8(load4(row + i), a);
                store4(row + i, a);
            }
            return true;
        case 3:
            for (std::size_t i = 0; i < n; i += 4) {
                __m128i b = load4(prev + i);
                a = _mm_add_epi8(load4(row + i), _mm_srli_epi16(_mm_add_epi16(a, b), 1));
                store4(row + i, a);
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < n; i += 4) {
                __m128i b = load4(prev + i);
                __m128i pa = _mm_sub_epi16(b, c), pb = _mm_sub_epi16(a, c);
                __m128i pc = abs16(_mm_add_epi16(pa, pb));
                pa = abs16(pa);
                pb = abs16(pb);
                __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
                // Ties go to a, then b, then c.
                __m128i nearest =
                    pick(_mm_cmpeq_epi16(least, pa), a, pick(_mm_cmpeq_epi16(least, pb), b, c));
                a = _mm_add_epi8(load4(row + i), nearest);
                store4(row + i, a);
                c = b;
            }
            return true;
        default:
            return false;
    }
}
#endif

// Undoes one row's filter in place; `prev` is the row above, already undone (zeros for the first).
bool unfilter(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, int bpp) {
    const std::size_t k = static_cast<std::size_t>(bpp);
#if defined(__SSE2__)
    if (filter == 2) {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(r, p));
        }
        for (; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
        return true;
    }
    if (bpp == 4 && (filter == 1 || filter == 3 || filter == 4))
        return unfilter4(filter, row, prev, n);
#endif
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = k; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - k]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < k; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + (prev[i] >> 1));
            for (std::size_t i = k; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - k] + prev[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < k; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prev[i]);
            for (std::size_t i = k; i < n; ++i)
                row[i] =
                    static_cast<std::uint8_t>(row[i] + paeth(row[i - k], prev[i], prev[i - k]));
            return true;
        default:
            return false;
    }
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

bool read_header(const std::uint8_t* data, std::size_t size, Info& info) {
    if (!data || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
    Chunks chunks(data, size);
    Chunk c;
    if (!chunks.next(c) || c.type != tag("IHDR") || c.length != 13 || !crc_matches(c)) return false;
    std::uint32_t w = be32(c.body), h = be32(c.body + 4);
    int depth = c.body[8], colour = c.body[9];
    bool plain = c.body[10] == 0 && c.body[11] == 0 && c.body[12] == 0;  // no interlace
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || depth != 8 || !plain ||
        (colour != 2 && colour != 6))
        return false;
    // A transparency chunk or a critical chunk this reader does not know: the codec's job.
    bool image_data = false, end = false;
    while (!end && chunks.next(c)) {
        if (c.type == tag("IDAT"))
            image_data = true;
        else if (c.type == tag("IEND"))
            end = true;
        else if (c.type == tag("tRNS"))
            return false;
        else if (!((c.type >> 24) & 0x20) && c.type != tag("PLTE"))
            return false;
    }
    if (!image_data || !end) return false;
    info.width = static_cast<int>(w);
    info.height = static_cast<int>(h);
    info.channels = colour == 6 ? 4 : 3;
    info.data = data;
    info.size = size;
    return true;
}

bool decode(const Info& info, std::uint8_t* out, std::size_t out_bytes, std::size_t first_row,
            std::size_t pitch) {
    if (!info.data || info.width < 1 || info.height < 1 || !out) return false;
    const std::size_t w = static_cast<std::size_t>(info.width);
    const std::size_t h = static_cast<std::size_t>(info.height);
    const std::size_t bpp = static_cast<std::size_t>(info.channels);
    if (pitch < w * 4 || first_row > out_bytes || out_bytes - first_row < w * 4 ||
        (out_bytes - first_row - w * 4) / pitch < h - 1)
        return false;

    // The image data, joined when the encoder split it over several chunks.
    std::vector<std::uint8_t> joined;
    const std::uint8_t* packed = nullptr;
    std::size_t packed_size = 0;
    int parts = 0;
    Chunks chunks(info.data, info.size);
    Chunk c;
    bool end = false;
    while (!end && chunks.next(c)) {
        if (!crc_matches(c)) return false;
        if (c.type == tag("IEND")) end = true;
        if (c.type != tag("IDAT")) continue;
        if (++parts == 2) joined.assign(packed, packed + packed_size);
        if (parts == 1) {
            packed = c.body;
            packed_size = c.length;
        } else {
            joined.insert(joined.end(), c.body, c.body + c.length);
        }
    }
    if (!end || parts == 0) return false;
    if (parts > 1) {
        packed = joined.data();
        packed_size = joined.size();
    }

    // Inflated rows are a filter byte and the row. Placed at the very end of `out`, each one is
    // undone and moved to its place before the rows written ahead of it reach it, as long as the
    // gap below holds for the last pair; four-byte pixels only (three-byte ones grow on the way).
    const std::size_t row_bytes = w * bpp;
    const std::size_t raw_size = h * (row_bytes + 1);
    std::unique_ptr<std::uint8_t[]> own;
    std::uint8_t* raw = nullptr;
    auto fits_in_place = [&] {
        if (bpp != 4 || raw_size > out_bytes) return false;
        std::size_t raw_at = out_bytes - raw_size;
        // Row y, written, must end before packed row y + 1 starts, for every y (the gap changes
        // steadily with y, so the first and the last pair decide).
        for (std::size_t y : {std::size_t{0}, h >= 2 ? h - 2 : 0}) {
            if (h < 2) break;
            if (first_row + y * pitch + w * 4 > raw_at + (y + 1) * (row_bytes + 1)) return false;
        }
        return true;
    };
    if (fits_in_place()) {
        raw = out + (out_bytes - raw_size);
    } else {
        own.reset(new std::uint8_t[raw_size]);
        raw = own.get();
    }
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(
        libdeflate_alloc_decompressor());
    if (!inflater) return false;
    std::size_t got = 0;
    if (libdeflate_zlib_decompress(inflater.get(), packed, packed_size, raw, raw_size, &got) !=
            LIBDEFLATE_SUCCESS ||
        got != raw_size)
        return false;

    std::vector<std::uint8_t> zeros(row_bytes, 0);
    const std::uint8_t* prev = zeros.data();
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* line = raw + y * (row_bytes + 1);
        std::uint8_t* row = line + 1;
        if (!unfilter(line[0], row, prev, row_bytes, static_cast<int>(bpp))) return false;
        std::uint8_t* dst = out + first_row + y * pitch;
        if (bpp == 4) {
            std::memmove(dst, row, row_bytes);
            prev = dst;
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                dst[4 * x] = row[3 * x];
                dst[4 * x + 1] = row[3 * x + 1];
                dst[4 * x + 2] = row[3 * x + 2];
                dst[4 * x + 3] = 255;
            }
            prev = row;
        }
    }
    return true;
}

}  // namespace eng::png
