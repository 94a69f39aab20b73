#include "shapes.h"

namespace artgen {

float sd_superellipse(Vec2 p, float hx, float hy, float n) {
    const float ux = std::fabs(p.x) / hx, uy = std::fabs(p.y) / hy;
    const float f = std::pow(std::pow(ux, n) + std::pow(uy, n), 1.0f / n) - 1.0f;
    // Divide by the gradient magnitude so the field is roughly in pixels near the edge.
    const float eps = 1e-4f;
    const float px = std::pow(ux + eps, n) + std::pow(uy, n);
    const float py = std::pow(ux, n) + std::pow(uy + eps, n);
    const float base = std::pow(ux, n) + std::pow(uy, n);
    const float gx = (std::pow(px, 1.0f / n) - std::pow(base, 1.0f / n)) / eps / hx;
    const float gy = (std::pow(py, 1.0f / n) - std::pow(base, 1.0f / n)) / eps / hy;
    const float g = std::sqrt(gx * gx + gy * gy);
    return g > 1e-6f ? f / g : f * std::min(hx, hy);
}

Rgb shade(Rgb albedo, Vec3 n, const Shading& s) {
    const Vec3 l = light_dir();
    const float flat = s.ambient + (1.0f - s.ambient) * l.z;
    const float ndl = std::max(0.0f, dot(n, l));
    const float diffuse = (s.ambient + (1.0f - s.ambient) * ndl) / flat;
    // Blinn half vector with the viewer straight in front.
    const Vec3 h = normalize({l.x, l.y, l.z + 1.0f});
    const float spec_flat = std::pow(std::max(0.0f, h.z), s.shininess);
    float spec = std::pow(std::max(0.0f, dot(n, h)), s.shininess) - spec_flat;
    spec = std::max(0.0f, spec) * s.specular;
    // Highlights pick up some of the wood's own colour, like a satin varnish.
    const Rgb glint = mix(Rgb{1.0f, 0.93f, 0.8f}, albedo * 1.6f, s.tint);
    // Slopes facing the light get an extra lift, the bright rim a carved edge catches.
    const float lift = s.highlight * std::max(0.0f, ndl - l.z) / (1.0f - l.z);
    const Rgb lift_col = mix(albedo * 1.6f, Rgb{1.0f, 0.95f, 0.85f}, 0.3f);
    return albedo * diffuse + glint * spec + lift_col * lift;
}

}  // namespace artgen
