// Float RGBA canvas, supersampled evaluation and PNG output for the art generator.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float length(Vec2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
inline Vec2 rotate(Vec2 p, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 normalize(Vec3 v) {
    const float l = std::sqrt(dot(v, v));
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0, 0, 1};
}

// Linear-light colour. Art is authored as sRGB hex and converted on the way in.
struct Rgb {
    float r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
inline Rgb operator*(Rgb a, Rgb b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline float luminance(Rgb c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

float srgb_to_linear(float v);
float linear_to_srgb(float v);
Rgb hex(uint32_t rgb);

// Premultiplied linear RGBA.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
inline Rgba operator+(Rgba x, Rgba y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Rgba operator*(Rgba x, float s) {
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
inline Rgba premul(Rgb c, float a) {
    return {c.r * a, c.g * a, c.b * a, a};
}
// Porter-Duff "top over bottom".
inline Rgba over(Rgba top, Rgba bottom) {
    return top + bottom * (1.0f - top.a);
}
inline Rgb unpremul(Rgba c) {
    return c.a > 1e-6f ? Rgb{c.r / c.a, c.g / c.a, c.b / c.a} : Rgb{};
}

inline float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}
inline Rgb mix(Rgb a, Rgb b, float t) {
    return a + (b - a) * t;
}
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline float fract(float v) {
    return v - std::floor(v);
}

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height)) {}
    Rgba& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// A shader returns the premultiplied colour at a point in pixel units (origin top-left, pixel
// centres at +0.5). `aa` is the sample spacing, used as the anti-aliasing width of edges.
using Shader = std::function<Rgba(Vec2 p, float aa)>;

// Averages ss x ss samples per pixel; rows are spread over all cores.
Image render(int w, int h, int ss, const Shader& shade);

// Coverage of a signed distance (negative inside) over an edge `aa` wide.
inline float coverage(float d, float aa) {
    return clamp01(0.5f - d / aa);
}

// Runs fn(row) for every row in [0, rows) on all cores.
void parallel_rows(int rows, const std::function<void(int)>& fn);

// Writes straight-alpha sRGB RGBA.
bool save_png(const Image& img, const std::string& path);

}  // namespace artgen
