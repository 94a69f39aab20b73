#pragma once
#include "app/options.h"

namespace tess {
// The game window. Exits 1 with a message naming --headless when there is no display.
int RunDesktop(const Options& options);
// Renders offscreen a chosen screen, reached through the game itself, and writes a 720 x 1280
// PNG.
int RunScreenshot(const Options& options);
}  // namespace tess
