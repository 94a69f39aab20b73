#include "app/cross_setup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/game_settings.h"
#include "engine/log.h"
#include "host/curl/curl_web_client.h"
#include "host/picture/lib_picture_codec.h"

namespace tess {

std::optional<CrossSetup> ResolveCrossSetup(const Options& options, std::string& error) {
    CrossSetup setup;
    if (options.cross_server) {
        setup.server = *options.cross_server;  // checked by the parser
    } else if (const char* env = std::getenv(kCrossServerEnv); env && *env) {
        if (std::string problem = CrossServerProblem(env); !problem.empty()) {
            error = std::string(kCrossServerEnv) + ": " + problem;
            return std::nullopt;
        }
        setup.server = env;
    }
    if (options.ca_file) {
        setup.ca_file = *options.ca_file;
    } else if (const char* env = std::getenv(kCaFileEnv); env && *env) {
        setup.ca_file = env;
    }
    if (!setup.ca_file.empty()) {
        std::error_code ec;
        std::ifstream probe(setup.ca_file);
        if (!std::filesystem::is_regular_file(setup.ca_file, ec) || !probe) {
            error = "the certificate file '" + setup.ca_file + "' cannot be read";
            return std::nullopt;
        }
    }
    return setup;
}

eng::CurlWebClient* InstallCrossClients(eng::Seams& seams, const CrossSetup& setup, bool offline) {
    seams.pictures.install(std::make_unique<eng::LibPictureCodec>());
    if (setup.server.empty()) return nullptr;
    auto client = std::make_unique<eng::CurlWebClient>(
        seams.main_thread,
        eng::CurlSettings{.ca_file = setup.ca_file, .user_agent = kGameName, .offline = offline});
    eng::CurlWebClient* out = client.get();
    seams.web.install(std::move(client));
    eng::log_info(offline ? "Cross-promotion: offline; nothing is fetched from " + setup.server
                          : "Cross-promotion: the catalogue comes from " + setup.server);
    return out;
}

}  // namespace tess
