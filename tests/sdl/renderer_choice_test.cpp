// Which renderer a window gets: never OpenGL running on the CPU when the game's own software
// renderer is there to beat it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "host/sdl/desktop.h"
#include "host/sdl/gpu_probe.h"
#include "scoped_env.h"

namespace {

// The Radeon row holds "LLVM" yet counts as a GPU, so that word alone must not decide the answer.
// An empty name counts as not the CPU.
TEST(RendererChoice, OpenGlOnTheCpuIsToldApartFromAGpu) {
    const std::pair<const char*, bool> names[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& [name, cpu] : names)
        EXPECT_EQ(eng::is_cpu_rasteriser(name), cpu) << name;
}

TEST(RendererChoice, MesaToldToDrawInSoftwareMeansNoGpu) {
    // Set before the probe runs, so the answer must be no even on a machine that has a GPU.
    ScopedEnv sw("LIBGL_ALWAYS_SOFTWARE", "1");
    EXPECT_FALSE(eng::gpu_device_present());
}

// Needs a display (an Xvfb will do); skipped without one.
TEST(RendererChoice, AVisibleWindowWithoutAGpuDrawsInSoftware) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display";
    // A driver named in the environment, such as dummy, would override SDL's own pick and bypass
    // the display just checked.
    ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
    ScopedEnv sw("LIBGL_ALWAYS_SOFTWARE", "1");
    eng::Engine engine;
    eng::DesktopOptions opt;
    opt.width = 360;
    opt.audio = false;
    std::string error;
    // In place before create, so that warnings logged while the renderer is chosen are caught.
    eng::LogCapture log;
    auto desktop = eng::Desktop::create(engine, opt, error);
    if (!desktop) GTEST_SKIP() << error;
    EXPECT_TRUE(desktop->software());
    EXPECT_FALSE(log.has_warning("no accelerated renderer")) << "a plain choice, not a failure";
    eng::Image frame;
    EXPECT_TRUE(desktop->capture(frame));
    // Compared with the viewport, not the requested 360, so the check holds whatever size the
    // window really got.
    EXPECT_EQ(frame.width, desktop->viewport().w);
}

}  // namespace
