// Hash-based noise: no tables, no global state, so every pixel is reproducible on its own.
#pragma once

#include <cstdint>

namespace artgen {

uint32_t hash3(int x, int y, uint32_t seed);
// Uniform in [0, 1).
float hash01(int x, int y, uint32_t seed);

// Gradient noise, roughly in [-1, 1].
float perlin(float x, float y, uint32_t seed);
// Fractal sum of perlin octaves, normalised to roughly [-1, 1].
float fbm(float x, float y, uint32_t seed, int octaves, float lacunarity = 2.0f, float gain = 0.5f);

}  // namespace artgen
