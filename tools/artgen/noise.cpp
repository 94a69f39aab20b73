/*
 * Turns lattice coordinates and a seed into repeatable pseudo-random values and builds smooth
 * noise on them. The hash picks a gradient for each corner of the cell around a point, perlin
 * blends the four corner slopes, and fbm stacks finer, rotated layers, each under its own seed.
 */
#include "noise.h"

#include <cmath>

namespace artgen {

uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= uint32_t(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float hash01(int x, int y, uint32_t seed) {
    // The shift leaves 24 bits, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and never 1.
    return float(hash3(x, y, seed) >> 8) / 16777216.0f;
}

namespace {

// Sixteen evenly spread unit gradients.
constexpr float kGrad[16][2] = {
    {1.0f, 0.0f},  {0.9239f, 0.3827f},   {0.7071f, 0.7071f},   {0.3827f, 0.9239f},
    {0.0f, 1.0f},  {-0.3827f, 0.9239f},  {-0.7071f, 0.7071f},  {-0.9239f, 0.3827f},
    {-1.0f, 0.0f}, {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
    {0.0f, -1.0f}, {0.3827f, -0.9239f},  {0.7071f, -0.7071f},  {0.9239f, -0.3827f},
};

inline float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float corner(int ix, int iy, float fx, float fy, uint32_t seed) {
    const float* g = kGrad[hash3(ix, iy, seed) & 15u];
    return g[0] * fx + g[1] * fy;
}

}  // namespace

float perlin(float x, float y, uint32_t seed) {
    // Floor, not a cast, keeps cells even across zero: x = -0.25 gives cell -1 and fx = 0.75.
    const float flx = std::floor(x), fly = std::floor(y);
    const int ix = int(flx), iy = int(fly);
    const float fx = x - flx, fy = y - fly;
    const float u = fade(fx), v = fade(fy);
    const float a = corner(ix, iy, fx, fy, seed);
    const float b = corner(ix + 1, iy, fx - 1.0f, fy, seed);
    const float c = corner(ix, iy + 1, fx, fy - 1.0f, seed);
    const float d = corner(ix + 1, iy + 1, fx - 1.0f, fy - 1.0f, seed);
    const float ab = a + (b - a) * u;
    const float cd = c + (d - c) * u;
    // Unit gradients peak at about 0.707 in mid-cell; 1.41 stretches that to about 1.
    return (ab + (cd - ab) * v) * 1.41f;
}

// Needs at least one octave, as norm would otherwise stay 0 and the result be 0 / 0.
float fbm(float x, float y, uint32_t seed, int octaves, float lacunarity, float gain) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * perlin(x, y, seed + uint32_t(i) * 1013u);
        norm += amp;
        amp *= gain;
        // Rotate each octave a little so lattice axes never line up.
        const float nx = (x * 0.8f - y * 0.6f) * lacunarity + 17.3f;
        const float ny = (x * 0.6f + y * 0.8f) * lacunarity - 9.1f;
        x = nx;
        y = ny;
    }
    return sum / norm;
}

}  // namespace artgen
