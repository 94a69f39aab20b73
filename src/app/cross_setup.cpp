#include "app/cross_setup.h"

#include <cstdlib>

#include "app/game_settings.h"
#include "engine/log.h"
#include "host/curl/curl_web_client.h"
#include "host/files/read_file.h"
#include "host/picture/lib_picture_codec.h"

namespace tess {
namespace {
// The system's whole bundle is a few hundred kilobytes.
constexpr std::uintmax_t kMostCaFileBytes = 16u << 20;
}  // namespace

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
        // Read whole here so that a FIFO or a device stops the start with its reason; the web
        // client reads it again by name. A link is fine: the system's bundle often is one.
        const eng::FileRead read =
            eng::read_regular_file(setup.ca_file, {.max_bytes = kMostCaFileBytes});
        if (!read) {
            error = "the certificate file cannot be read: " + read.error;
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
