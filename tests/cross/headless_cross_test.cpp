// The program itself, headless, against the promotion server: the settings reach the check and
// the check's downloads are waited for before the run reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cross_world.h"
#include "program_run.h"

namespace {

using cross_test::Catalogue;
using cross_test::HttpsServer;
using cross_test::PicturePath;
using cross_test::TempDir;
namespace fs = std::filesystem;

test::ProgramRun Tessaroo(const std::string& env, const std::string& args) {
    return test::RunCommand(
        "env -u TESSAROO_CROSS_SERVER -u TESSAROO_CA_FILE -u TESSAROO_OFFLINE " + env + " " +
        test::TessarooPath() + " " + args + " 2>&1");
}

TEST(HeadlessCross, ARunCachesForTheNextWhichOffersTheSisterGame) {
    HttpsServer server;
    TempDir dir;
    server.Serve("cross/cross.xml", Catalogue("5", {{"true", "com.tessaroo.quillmere", "quill"}}));
    server.Serve(PicturePath("quill"), cross_test::Png(32, 32));
    const std::string data = "--headless --frames 30 --data-dir '" + dir.path().string() + "'";

    // The environment's settings, then the command line's.
    const test::ProgramRun first = Tessaroo(
        "TESSAROO_CROSS_SERVER='" + server.base() + "' TESSAROO_CA_FILE='" + server.ca_file() + "'",
        data);
    EXPECT_EQ(first.exit_code, 0) << first.out;
    EXPECT_NE(first.out.find("frames=30 "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("cross_version=5 cross_popup=none"), std::string::npos) << first.out;
    EXPECT_TRUE(fs::exists(dir.path() / "quill_cross.png"));

    const test::ProgramRun second = Tessaroo(
        "", data + " --cross-server '" + server.base() + "' --ca-file '" + server.ca_file() + "'");
    EXPECT_EQ(second.exit_code, 0) << second.out;
    EXPECT_NE(second.out.find("cross_popup=com.tessaroo.quillmere"), std::string::npos)
        << second.out;
}

// Offline (--offline or TESSAROO_OFFLINE=1) nothing is asked of the server, whatever is cached;
// the popup still comes from what an earlier run cached.
TEST(HeadlessCross, OfflineNothingIsAskedForAndOnlyTheCacheIsOffered) {
    HttpsServer server;
    TempDir dir;
    server.Serve("cross/cross.xml", Catalogue("5", {{"true", "com.tessaroo.quillmere", "quill"}}));
    server.Serve(PicturePath("quill"), cross_test::Png(32, 32));
    const std::string run = "--headless --frames 30 --data-dir '" + dir.path().string() +
                            "' --cross-server '" + server.base() + "' --ca-file '" +
                            server.ca_file() + "'";
    using Paths = std::vector<std::string>;

    const test::ProgramRun cold = Tessaroo("", run + " --offline");
    EXPECT_EQ(cold.exit_code, 0) << cold.out;
    EXPECT_NE(cold.out.find("cross_version=0 cross_popup=none"), std::string::npos) << cold.out;
    EXPECT_EQ(server.Requests(), Paths{});
    EXPECT_FALSE(fs::exists(dir.path() / "quill_cross.png"));

    const test::ProgramRun online = Tessaroo("TESSAROO_OFFLINE=0", run);
    EXPECT_EQ(online.exit_code, 0) << online.out;
    EXPECT_EQ(server.Requests(), (Paths{"cross/cross.xml", PicturePath("quill")}))
        << "once each: the catalogue, then its picture";

    for (const auto& [env, option] :
         {std::pair<std::string, std::string>{"", " --offline"}, {"TESSAROO_OFFLINE=1", ""}}) {
        const test::ProgramRun r = Tessaroo(env, run + option);
        EXPECT_EQ(r.exit_code, 0) << env << option << ": " << r.out;
        EXPECT_NE(r.out.find("cross_version=5 cross_popup=com.tessaroo.quillmere"),
                  std::string::npos)
            << env << option << ": " << r.out;
        EXPECT_EQ(server.Requests().size(), 2u) << env << option << ": nothing more was asked";
    }
}

TEST(HeadlessCross, UnusableSettingsStopTheRunWithTheReason) {
    TempDir dir;
    // Opening a FIFO to read it waits for a writer; the run must not. Nor read a whole disk.
    const std::string fifo = (dir.path() / "ca.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (dir.path() / "huge.pem").string();
    { std::ofstream(huge) << "x"; }
    fs::resize_file(huge, std::uintmax_t{1} << 30);
    const struct {
        std::string env;
        std::string args;
        std::string says;
    } cases[] = {
        {"TESSAROO_CROSS_SERVER=http://promo.example", "", "TESSAROO_CROSS_SERVER: 'http"},
        {"",
         "--cross-server https://promo.example --ca-file '" + (dir.path() / "none").string() + "'",
         "cannot be read"},
        {"TESSAROO_CA_FILE='" + dir.path().string() + "'", "", "cannot be read"},
        {"", "--cross-server https://promo.example --ca-file '" + fifo + "'",
         "the certificate file cannot be read: " + fifo + " is a FIFO, not a file\n"},
        {"TESSAROO_CROSS_SERVER=https://promo.example TESSAROO_CA_FILE='" + fifo + "'", "",
         "is a FIFO, not a file\n"},
        {"", "--cross-server https://promo.example --ca-file '" + huge + "'",
         huge + " is larger than the"},
    };
    for (const auto& c : cases) {
        const test::ProgramRun r =
            Tessaroo(c.env + " timeout -s KILL 20", "--headless --frames 1 " + c.args);
        EXPECT_EQ(r.exit_code, 2) << c.env << c.args << ": " << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    // One line, and it is the reason.
    const test::ProgramRun fifo_run =
        Tessaroo("timeout -s KILL 20", "--headless --frames 1 --ca-file '" + fifo + "'");
    EXPECT_EQ(fifo_run.exit_code, 2) << fifo_run.out;
    EXPECT_EQ(fifo_run.out, "tessaroo: the certificate file cannot be read: " + fifo +
                                " is a FIFO, not a file\n");
    // No server at all is no fault: nothing is fetched and the run reports as ever.
    const test::ProgramRun plain = Tessaroo("TESSAROO_CROSS_SERVER=", "--headless --frames 1");
    EXPECT_EQ(plain.exit_code, 0) << plain.out;
    EXPECT_EQ(plain.out.find("cross_"), std::string::npos) << plain.out;
}

}  // namespace
