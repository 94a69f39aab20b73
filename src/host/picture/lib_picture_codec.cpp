/*
 * Recognises PNG and JPEG by their first bytes, reads their size or decodes them to RGBA, and
 * encodes RGBA as PNG. PNG input goes through PngReader and JPEG input through run_jpeg, which
 * serves both the size query and the full decode. Decoding checks the header's dimensions against
 * the caller's limits before the pixel buffer is allocated. Failures come back as an empty result
 * with `error` set, including libjpeg's, which arrive by a jump into run_jpeg.
 */
#include "host/picture/lib_picture_codec.h"

// libjpeg's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace eng {

namespace {
constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A progressive JPEG may hold any number of scans, each a pass over the whole picture; a real
// one has about ten. Past this the file is taken as hostile rather than decoded for minutes.
constexpr int kMaxJpegScans = 100;

// The limits are inclusive: with 4000x4000 allowed, 4000x4000 passes and 4001x10 is refused with
// both sizes in the message.
bool fits(int width, int height, const PictureLimits& limits, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the picture has no pixels";
        return false;
    }
    if (width > limits.max_width || height > limits.max_height) {
        error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                ", over " + std::to_string(limits.max_width) + "x" +
                std::to_string(limits.max_height);
        return false;
    }
    return true;
}

// libpng's simplified reader: it checks every chunk and owns its own error handling.
struct PngReader {
    png_image image{};
    // libpng refuses an image whose version is not set before the read begins.
    PngReader() { image.version = PNG_IMAGE_VERSION; }
    // Releases libpng's read state on each early return, such as a picture over the limits that is
    // never finished.
    ~PngReader() { png_image_free(&image); }
    bool begin(std::span<const std::uint8_t> bytes, std::string& error) {
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            error = std::string("not a readable PNG: ") + image.message;
            return false;
        }
        return true;
    }
};

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decode with the message kept. Nothing with a destructor lives between the two.
struct JpegError {
    // Must stay the first member: libjpeg holds only a pointer to `mgr`, and the handlers cast it
    // back to the whole JpegError.
    jpeg_error_mgr mgr{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

void jpeg_fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Lands in the setjmp branch of run_jpeg, so that call must still be on the stack.
    std::longjmp(err->jump, 1);
}

void jpeg_quiet(j_common_ptr, int) {}  // warnings are not worth a line per corrupt byte

struct JpegScanGuard {
    // First for the same reason as in JpegError, as cinfo->progress is cast back to the guard.
    jpeg_progress_mgr mgr{};
    bool over = false;
};

// libjpeg calls this repeatedly as it works, so a long file is stopped in the middle of decoding.
// Scan 100 still passes; scan 101 writes its own message and jumps, without going through
// jpeg_fail.
void jpeg_count_scans(j_common_ptr cinfo) {
    auto* guard = reinterpret_cast<JpegScanGuard*>(cinfo->progress);
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxJpegScans) {
            guard->over = true;
            std::snprintf(reinterpret_cast<JpegError*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                          "more than %d scans", kMaxJpegScans);
            std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
        }
    }
}

// Owned by the caller of run_jpeg, so the pixel buffer and the message outlive a jump and are
// released normally afterwards.
struct JpegJob {
    jpeg_decompress_struct cinfo{};
    JpegError err;
    JpegScanGuard scans;
    Image out;
};

// Header only (`limits` null) or the whole picture. Returns false with err.message set.
bool run_jpeg(JpegJob& job, std::span<const std::uint8_t> bytes, const PictureLimits* limits,
              std::string& error) {
    jpeg_decompress_struct& cinfo = job.cinfo;
    // Fills in every default handler, so our two replacements have to follow it.
    cinfo.err = jpeg_std_error(&job.err.mgr);
    job.err.mgr.error_exit = jpeg_fail;
    job.err.mgr.emit_message = jpeg_quiet;
    // Returns 0 when first called and 1 after a jump. It comes before jpeg_create_decompress
    // because that can already fail; `cinfo` starts zeroed, so destroying it then has nothing to
    // release.
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        error = std::string("not a readable JPEG: ") + job.err.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Attached only after jpeg_create_decompress, which clears the struct apart from a few fields
    // such as `err`.
    job.scans.mgr.progress_monitor = jpeg_count_scans;
    cinfo.progress = &job.scans.mgr;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // With TRUE, a stream holding tables but no picture is a fatal error and jumps, so the result
    // needs no check.
    jpeg_read_header(&cinfo, TRUE);
    job.out.width = static_cast<int>(cinfo.image_width);
    job.out.height = static_cast<int>(cinfo.image_height);
    if (!limits) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // Comes before jpeg_start_decompress, which allocates working memory and, for a progressive
    // file, reads through the scans.
    if (!fits(job.out.width, job.out.height, *limits, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set after the header is read, since reading it puts in the default colour space. This
    // libjpeg-turbo extension gives four bytes a pixel.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    // The buffer below is sized from the header's dimensions at four bytes a pixel, so any other
    // output shape would not match its rows.
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4) {
        jpeg_destroy_decompress(&cinfo);
        error = "not a readable JPEG: unexpected output";
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(job.out.width) * 4;
    job.out.rgba.assign(row * static_cast<std::size_t>(job.out.height), 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // libjpeg advances output_scanline itself. For a 3x2 picture a row is 12 bytes, so the
        // second one is written at offset 12 of 24.
        JSAMPROW dst = job.out.rgba.data() + row * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &dst, 1) != 1) break;
    }
    const bool whole = cinfo.output_scanline == cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!whole) {
        error = "not a readable JPEG: cut off";
        return false;
    }
    return true;
}
}  // namespace

PictureFormat sniff_picture(std::span<const std::uint8_t> bytes) {
    // The length is tested first, so input shorter than the signature is never read past its end.
    if (bytes.size() >= sizeof kPngMagic && std::memcmp(bytes.data(), kPngMagic, 8) == 0)
        return PictureFormat::png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureFormat::jpeg;
    return PictureFormat::unknown;
}

// Applies no limits: the size is reported as the header gives it, and no pixels are decoded.
std::optional<PictureSize> read_picture_size(std::span<const std::uint8_t> bytes,
                                             std::string& error) {
    switch (sniff_picture(bytes)) {
        case PictureFormat::png: {
            PngReader r;
            if (!r.begin(bytes, error)) return std::nullopt;
            // PNG allows at most 2^31 - 1 for either side, so the casts cannot turn negative.
            return PictureSize{static_cast<int>(r.image.width), static_cast<int>(r.image.height)};
        }
        case PictureFormat::jpeg: {
            auto job = std::make_unique<JpegJob>();
            if (!run_jpeg(*job, bytes, nullptr, error)) return std::nullopt;
            return PictureSize{job->out.width, job->out.height};
        }
        case PictureFormat::unknown:
            break;
    }
    error = "neither a PNG nor a JPEG";
    return std::nullopt;
}

std::optional<Image> LibPictureCodec::decode(std::span<const std::uint8_t> bytes,
                                             const PictureLimits& limits, std::string& error) {
    switch (sniff_picture(bytes)) {
        case PictureFormat::png: {
            PngReader r;
            if (!r.begin(bytes, error)) return std::nullopt;
            Image out;
            out.width = static_cast<int>(r.image.width);
            out.height = static_cast<int>(r.image.height);
            if (!fits(out.width, out.height, limits, error)) return std::nullopt;
            // Replaces the file's own format found by the read's start, so libpng converts to
            // 8-bit RGBA. PNG_IMAGE_SIZE depends on it, so it must be set first: 3x2 then gives 24
            // bytes.
            r.image.format = PNG_FORMAT_RGBA;
            out.rgba.assign(PNG_IMAGE_SIZE(r.image), 0);
            // A row stride of 0 means rows packed with no gap.
            if (!png_image_finish_read(&r.image, nullptr, out.rgba.data(), 0, nullptr)) {
                error = std::string("not a readable PNG: ") + r.image.message;
                return std::nullopt;
            }
            return out;
        }
        case PictureFormat::jpeg: {
            auto job = std::make_unique<JpegJob>();
            if (!run_jpeg(*job, bytes, &limits, error)) return std::nullopt;
            // The move is spelled out because a member is not moved implicitly on return; without
            // it the pixels would be copied.
            return std::move(job->out);
        }
        case PictureFormat::unknown:
            break;
    }
    error = "neither a PNG nor a JPEG";
    return std::nullopt;
}

std::vector<std::uint8_t> LibPictureCodec::encode_png(const Image& image, std::string& error) {
    // libpng is given only a pointer, so the length must match exactly: 3x2 needs 24 bytes. The
    // signs are tested first, as a negative side would become huge in the cast.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "the pixels do not make a whole picture";
        return {};
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this pass only measures, leaving the needed byte count in `size`.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        error = std::string("cannot encode PNG: ") + png.message;
        png_image_free(&png);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    // Here `size` goes in as the buffer's capacity and comes back as the bytes written, to which
    // `out` is then cut.
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
        error = std::string("cannot encode PNG: ") + png.message;
        png_image_free(&png);
        return {};
    }
    out.resize(size);
    png_image_free(&png);
    return out;
}

}  // namespace eng
