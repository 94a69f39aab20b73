#pragma once
// Easing curves as plain functions of progress t in [0, 1].
#include <string_view>

namespace eng {

using EaseFn = float (*)(float);

namespace ease {
float linear(float t);
// The tween engine's default, and stepped inline by the fly-offs every frame.
inline float out_quad(float t) {
    return t * (2 - t);
}
float in_back(float t);
float out_back(float t);
float out_expo(float t);
float in_out_expo(float t);
}  // namespace ease

}  // namespace eng
