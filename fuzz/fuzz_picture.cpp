// A downloaded picture through the codec as the game caches it: decoded within the size limit,
// re-encoded as PNG, and that PNG must decode again to the very same pixels.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/picture/lib_picture_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::LibPictureCodec codec;
    const eng::PictureLimits limits{.max_width = 256, .max_height = 256};
    std::string error;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto image = codec.decode(bytes, limits, error);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (image->width <= 0 || image->height <= 0 || image->width > limits.max_width ||
        image->height > limits.max_height ||
        image->rgba.size() !=
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
        std::abort();
    const auto size_only = eng::read_picture_size(bytes, error);
    if (!size_only || size_only->width != image->width || size_only->height != image->height)
        std::abort();
    const auto png = codec.encode_png(*image, error);
    if (png.empty()) std::abort();
    const auto back = codec.decode(png, limits, error);
    if (!back || back->width != image->width || back->height != image->height ||
        back->rgba != image->rgba)
        std::abort();
    return 0;
}
