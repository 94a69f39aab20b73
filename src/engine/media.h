#pragma once
// Plain media buffers shared by the generators, the scene and the backends.
#include <cstdint>
#include <vector>

namespace eng {

// RGBA8, straight (not premultiplied) alpha, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Mono 16-bit PCM.
struct SoundClip {
    int sample_rate = 44100;
    std::vector<std::int16_t> samples;
    double seconds() const {
        return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0;
    }
};

}  // namespace eng
