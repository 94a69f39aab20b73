/*
 * Stateless curves from progress to eased progress; the back curves leave the 0 to 1 range on the
 * way.
 */
#include "engine/easing.h"

#include <cmath>

namespace eng::ease {

namespace {
constexpr float kBackOvershoot = 1.70158f;
}

float linear(float t) {
    return t;
}
float in_back(float t) {
    return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}
float out_back(float t) {
    float u = t - 1;
    return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
}
float out_expo(float t) {
    // At t = 1 the formula reaches only 1 - 1/1024, so the end is returned exactly.
    return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
}
float in_out_expo(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (t < 0.5f) return std::pow(2.0f, 20 * t - 10) / 2;
    return (2 - std::pow(2.0f, -20 * t + 10)) / 2;
}

}  // namespace eng::ease
