#pragma once
// Seam to the picture codec: PNG or JPEG bytes from outside in, RGBA pixels out, and PNG bytes
// made from pixels. The size is read from the file's header and checked against the caller's
// limits before a single row is decoded, so a small file that claims a huge picture costs
// nothing. The desktop decodes with the common libraries; a bare engine decodes nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/media.h"

namespace eng {

struct PictureLimits {
    int max_width = 1024;
    int max_height = 1024;
};

class PictureCodec {
  public:
    virtual ~PictureCodec() = default;
    // RGBA rows, top to bottom. Nullopt with `error` set for bytes that are neither PNG nor
    // JPEG, are damaged or cut off, or state a size over the limits (or no pixels at all).
    virtual std::optional<Image> decode(std::span<const std::uint8_t> bytes,
                                        const PictureLimits& limits, std::string& error) = 0;
    // An 8-bit RGBA PNG of the image; empty with `error` set when the pixels are not a whole
    // picture.
    virtual std::vector<std::uint8_t> encode_png(const Image& image, std::string& error) = 0;
};

// What an engine has until the program installs a codec: every picture fails, saying why.
class NoPictureCodec final : public PictureCodec {
  public:
    std::optional<Image> decode(std::span<const std::uint8_t>, const PictureLimits&,
                                std::string& error) override {
        error = "no picture codec is installed";
        return std::nullopt;
    }
    std::vector<std::uint8_t> encode_png(const Image&, std::string& error) override {
        error = "no picture codec is installed";
        return {};
    }
};

}  // namespace eng
