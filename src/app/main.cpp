// Tessaroo: the desktop window, the headless runs and the screenshot mode.
#include <cstdio>
#include <memory>
#include <string>

#include "app/desktop_run.h"
#include "app/game_settings.h"
#include "app/headless_run.h"
#include "app/options.h"
#include "host/files/data_dir.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = tess::ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "tessaroo: %s\n\n%s", error.c_str(), tess::UsageText());
        return 2;
    }
    if (options->version && !options->help) {
        std::fputs(tess::VersionText(), stdout);
        return 0;
    }
    if (options->help) {
        std::fputs(tess::UsageText(), stdout);
        return 0;
    }
    if (auto problem = eng::named_data_dir_error(tess::GameDataDir(), options->data_dir)) {
        std::fprintf(stderr, "tessaroo: %s\n\n%s", problem->c_str(), tess::UsageText());
        return 2;
    }
    if (options->screenshot) return tess::RunScreenshot(*options);
    if (options->headless) return tess::RunHeadless(*options);
    return tess::RunDesktop(*options);
}
