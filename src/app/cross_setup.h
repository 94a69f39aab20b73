#pragma once
// The promotion server and the extra certificates, from the command line or the environment,
// and the desktop's web client and picture codec that fetch and keep the sister-game pictures.
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "seams/seams.h"

namespace eng {
class CurlWebClient;
}

namespace tess {

inline constexpr const char* kCrossServerEnv = "TESSAROO_CROSS_SERVER";
inline constexpr const char* kCaFileEnv = "TESSAROO_CA_FILE";

struct CrossSetup {
    std::string server;  // empty: none set
    std::string ca_file;
};

// The options first, then the environment. Nullopt with `error` set for a server that is not an
// https address, or a certificate file that cannot be read.
std::optional<CrossSetup> ResolveCrossSetup(const Options& options, std::string& error);

// The picture codec always; the web client only when a server is set (returned, else null).
// Offline, that client asks for nothing.
eng::CurlWebClient* InstallCrossClients(eng::Seams& seams, const CrossSetup& setup, bool offline);

}  // namespace tess
