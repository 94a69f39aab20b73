// Tessaroo: the desktop window, the headless runs and the screenshot mode.
#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop_run.h"
#include "app/game_settings.h"
#include "app/headless_run.h"
#include "app/options.h"
#include "host/files/data_dir.h"

namespace {
// A refused command line: the reason, and where the options are, so the reason stays on screen.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "tessaroo: %s\nRun 'tessaroo --help' to see the options.\n", why.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = tess::ParseOptions(argc, argv, error);
    if (!options) return Refuse(error);
    if (options->version && !options->help) {
        std::fputs(tess::VersionText(), stdout);
        return 0;
    }
    if (options->help) {
        std::fputs(tess::UsageText(), stdout);
        return 0;
    }
    if (auto problem = eng::named_data_dir_error(tess::GameDataDir(), options->data_dir))
        return Refuse(*problem);
    if (options->screenshot) return tess::RunScreenshot(*options);
    if (options->headless) return tess::RunHeadless(*options);
    return tess::RunDesktop(*options);
}
