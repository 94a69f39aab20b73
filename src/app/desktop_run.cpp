#include "app/desktop_run.h"

#include <cstdio>

namespace tess {

int RunDesktop(const Options&) {
    std::fprintf(stderr, "tessaroo: the desktop window is not built yet; use --headless\n");
    return 1;
}

int RunScreenshot(const Options&) {
    std::fprintf(stderr, "tessaroo: screenshots need the desktop backend\n");
    return 1;
}

}  // namespace tess
