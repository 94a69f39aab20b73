#pragma once
// The picture codec over libpng and libjpeg. PNG through libpng's checked reader and writer;
// JPEG with its fatal errors caught and its progressive scans capped, so a hostile file fails
// quickly instead of decoding for minutes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seams/pictures.h"

namespace eng {

enum class PictureFormat { unknown, png, jpeg };

// By the first bytes, whatever the name or the server says.
PictureFormat sniff_picture(std::span<const std::uint8_t> bytes);

struct PictureSize {
    int width = 0;
    int height = 0;
};
// The width and height the header states, without decoding.
std::optional<PictureSize> read_picture_size(std::span<const std::uint8_t> bytes,
                                             std::string& error);

class LibPictureCodec final : public PictureCodec {
  public:
    std::optional<Image> decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits,
                                std::string& error) override;
    std::vector<std::uint8_t> encode_png(const Image& image, std::string& error) override;
};

}  // namespace eng
