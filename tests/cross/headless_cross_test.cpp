// The program itself, headless, against the promotion server: the settings reach the check and
// the check's downloads are waited for before the run reports.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cross_world.h"
#include "host/sqlite/sqlite_prefs.h"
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

// The program's own peak memory, from the system's account of it as it ends.
struct MeasuredRun {
    test::ProgramRun run;
    long peak_kib = 0;
};
MeasuredRun TessarooMeasured(const std::string& args, const fs::path& out) {
    const std::string command =
        "exec env -u TESSAROO_CROSS_SERVER -u TESSAROO_CA_FILE -u "
        "TESSAROO_OFFLINE " +
        test::TessarooPath() + " " + args + " >'" + out.string() + "' 2>&1";
    MeasuredRun m;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return m;
    if (WIFEXITED(status)) m.run.exit_code = WEXITSTATUS(status);
    m.run.out = cross_test::ReadFile(out);
    m.peak_kib = usage.ru_maxrss;
    return m;
}

// The pictures the game wrote into the data folder, by their names.
std::vector<std::string> CachedPictures(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        const std::string stem =
            name.substr(0, name.size() - std::min<std::size_t>(10, name.size()));
        if (e.is_regular_file() && !e.is_symlink() && name.ends_with("_cross.png") &&
            tess::IsCrossPictureName(stem))
            out.push_back(stem);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Forty pictures on the server leave ten in the data folder, and a new version with new names
// takes their place rather than adding to them. What the game did not write stays as it was.
TEST(HeadlessCross, ACatalogueLeavesAtMostItsCappedPicturesAndANewVersionReplacesThem) {
    HttpsServer server;
    TempDir dir, elsewhere;
    const fs::path data = dir.path() / "data";
    cross_test::WriteFile(elsewhere.path() / "mine.png", "the player's own");
    const std::vector<std::pair<std::string, bool>> strangers = {
        {"notes.txt", false},        {"my picture_cross.png", false},
        {"a0_cross.png.bak", false}, {".a0_cross.png.tmp-1", false},
        {"folder_cross.png", true},
    };
    for (const auto& [name, folder] : strangers) {
        if (folder)
            fs::create_directories(data / name);
        else
            cross_test::WriteFile(data / name, "not the game's");
    }
    fs::create_symlink(elsewhere.path() / "mine.png", data / "link_cross.png");
    const std::string run = "--headless --frames 30 --data-dir '" + data.string() +
                            "' --cross-server '" + server.base() + "' --ca-file '" +
                            server.ca_file() + "'";
    auto names = [](const std::string& prefix, int n) {
        std::vector<std::string> out;
        for (const cross_test::App& a : cross_test::Apps(prefix, n))
            out.push_back(a.image);
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const char* prefix : {"a", "b"}) {
        SCOPED_TRACE(prefix);
        const std::vector<cross_test::App> apps = cross_test::Apps(prefix, 40);
        for (const cross_test::App& a : apps)
            server.Serve(PicturePath(a.image), cross_test::Png(16, 16));
        server.Serve("cross/cross.xml", Catalogue(prefix[0] == 'a' ? "1" : "2", apps));
        const std::size_t asked = server.Requests().size();
        const test::ProgramRun r = Tessaroo("", run);
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(CachedPictures(data), names(prefix, 10)) << "the first ten, and only those";
        EXPECT_EQ(server.Requests().size() - asked, 11u) << "the catalogue and ten pictures";
    }
    for (const auto& [name, folder] : strangers)
        EXPECT_TRUE(folder ? fs::is_directory(data / name)
                           : cross_test::ReadFile(data / name) == "not the game's")
            << name;
    EXPECT_TRUE(fs::is_symlink(data / "link_cross.png"));
    EXPECT_EQ(cross_test::ReadFile(elsewhere.path() / "mine.png"), "the player's own");
}

// A catalogue of 20 MB planted in the preference store is refused unparsed at the start: it
// costs what the store itself holds, not the hundreds of megabytes a parse of it takes.
TEST(HeadlessCross, APlantedHugeCatalogueIsRefusedBeforeItIsParsed) {
    TempDir dir;
    std::string planted = "<cross><version value=\"3\"/>\n";
    for (int i = 0; planted.size() < 20u * 1024 * 1024; ++i)
        planted += "<appinfor value=\"true\"><id value=\"com.tessaroo.g" + std::to_string(i) +
                   "\"/><image value=\"p" + std::to_string(i) + "\"/></appinfor>\n";
    planted += "</cross>\n";
    {
        auto prefs = eng::SqlitePrefStore::open(dir.path() / "prefs.db");
        prefs->set_string("CrossData", planted);
        ASSERT_TRUE(prefs->flush());
    }
    const auto run = [](const fs::path& data) {
        return TessarooMeasured("--headless --frames 30 --offline --data-dir '" + data.string() +
                                    "' --cross-server https://127.0.0.1:9",
                                data / "out.txt");
    };
    // The same run with nothing planted is the floor: the peak is read against it, so that a
    // build that costs more memory throughout (a sanitizer's) is held to the same bound.
    TempDir plain;
    const MeasuredRun floor = run(plain.path());
    ASSERT_EQ(floor.run.exit_code, 0) << floor.run.out;
    const MeasuredRun m = run(dir.path());
    EXPECT_EQ(m.run.exit_code, 0) << m.run.out;
    EXPECT_NE(m.run.out.find("the stored catalogue does not read (it is " +
                             std::to_string(planted.size()) + " bytes, over the 65536"),
              std::string::npos)
        << m.run.out;
    EXPECT_NE(m.run.out.find("cross_version=0 cross_popup=none"), std::string::npos) << m.run.out;
    // The store holds its copy, and the refusal reads it once more: a parse costs several times
    // its size on top.
    const long planted_kib = static_cast<long>(planted.size() / 1024);
    EXPECT_LT(m.peak_kib - floor.peak_kib, 3 * planted_kib)
        << "a parse of it costs several times its size: " << m.peak_kib << " KiB at the peak, "
        << floor.peak_kib << " KiB with nothing planted";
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
    // The folder was empty when this run began, so it reports the catalogue's version 5 but has
    // nothing to offer yet.
    EXPECT_NE(first.out.find("cross_version=5 cross_popup=none"), std::string::npos) << first.out;
    EXPECT_TRUE(fs::exists(dir.path() / "quill_cross.png"));

    const test::ProgramRun second = Tessaroo(
        "", data + " --cross-server '" + server.base() + "' --ca-file '" + server.ca_file() + "'");
    EXPECT_EQ(second.exit_code, 0) << second.out;
    // The data folder is the same one, so the catalogue and picture left by the first run are
    // there from the start and the app id shows up as the offer.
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
