#pragma once
// Easing curves as plain functions of progress t in [0, 1].
#include <string_view>

namespace eng {

using EaseFn = float (*)(float);

namespace ease {
float linear(float t);
float out_quad(float t);  // the tween engine's default
float in_back(float t);
float out_back(float t);
float out_expo(float t);
float in_out_expo(float t);
}  // namespace ease

}  // namespace eng
