#pragma once
// Whether a window would draw on a GPU at all. Private to src/platform/sdl (and its tests).
#include <string>

namespace eng {

// The GL_RENDERER strings of OpenGL running on the CPU (llvmpipe and the like).
bool is_cpu_rasteriser(const std::string& gl_renderer);
// False when this machine plainly has no GPU to draw with (Linux: no DRM or NVIDIA device), or
// Mesa is told to draw in software. Then any OpenGL is a CPU rasteriser.
bool gpu_device_present();

}  // namespace eng
