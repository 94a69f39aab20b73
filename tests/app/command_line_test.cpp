// The real program: refused command lines, which folders a run touches, and how a screenshot
// reaches the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "sqlite/test_dir.h"

namespace {
namespace fs = std::filesystem;

using test::ProgramRun;

// Runs `prefix tessaroo args` through the shell, stdout and stderr together; `prefix` sets the
// environment or limits.
ProgramRun Tessaroo(const std::string& prefix, const std::string& args) {
    return test::RunCommand(prefix + " " + test::TessarooPath() + " " + args + " 2>&1");
}

std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Has(const ProgramRun& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
}

// A player whose own folder is $HOME/.local/share/tessaroo.
std::string PlayerEnv(const test::TestDir& dir) {
    fs::create_directories(dir / "home");
    return "env -u XDG_DATA_HOME -u TESSAROO_DATA_DIR HOME='" + (dir / "home").string() + "'";
}

TEST(CommandLine, VersionAndHelpGoToStandardOutputAndEndWell) {
    ProgramRun version = test::RunCommand(test::TessarooPath() + " --version 2>/dev/null");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "tessaroo " TESS_VERSION "\n");
    ProgramRun help = test::RunCommand(test::TessarooPath() + " --help 2>/dev/null");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(Has(help, "Usage: tessaroo")) << help.out;
    EXPECT_TRUE(Has(help, "For players:")) << help.out;
}

// No sound card (ALSA finds no device in an empty configuration): ALSA's own complaints stay
// out of sight and one line of ours says the game is silent.
TEST(CommandLine, WithoutASoundCardOneLineSaysTheGameIsSilent) {
    test::TestDir dir;
    ProgramRun r =
        Tessaroo("ALSA_CONFIG_PATH=/dev/null SDL_AUDIODRIVER=alsa SDL_VIDEODRIVER=offscreen",
                 "--idle-bench 1 --data-dir '" + (dir / "data").string() + "'");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_FALSE(Has(r, "ALSA lib")) << r.out;
    std::size_t lines = 0;
    for (std::size_t at = r.out.find("the game is silent"); at != std::string::npos;
         at = r.out.find("the game is silent", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << r.out;
}

// Without any display the window's refusal is the last word, and no display library complains
// ahead of it about a session that is not there.
TEST(CommandLine, WithoutADisplayTheRefusalIsAllThatIsSaid) {
    test::TestDir dir;
    ProgramRun r = Tessaroo(PlayerEnv(dir) +
                                " env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR"
                                " -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy",
                            "--data-dir '" + (dir / "data").string() + "'");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(
        r.out.ends_with("\ntessaroo: cannot open the game window: no display available; "
                        "run with --headless to play without a window\n"))
        << r.out;
    EXPECT_FALSE(Has(r, "XDG_RUNTIME_DIR")) << r.out;
    EXPECT_FALSE(Has(r, "error")) << r.out;
}

// Art that is not there is one line and a failed run, not a blank window and a warning for each
// missing sprite.
TEST(CommandLine, NoArtIsOneLineAndAFailure) {
    test::TestDir dir;
    fs::create_directories(dir / "art" / "sprites");
    for (const std::string& art : {(dir / "nowhere").string(), (dir / "art").string()}) {
        const std::string env = PlayerEnv(dir) + " TESSAROO_ASSET_DIR='" + art + "'";
        for (const std::string& args :
             {"--screenshot '" + (dir / "x.png").string() + "' --scene home",
              "--first-frame-exit --data-dir '" + (dir / "data").string() + "'"}) {
            SCOPED_TRACE(art + " " + args);
            ProgramRun r = Tessaroo(env + " SDL_VIDEODRIVER=offscreen", args);
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out.rfind("tessaroo: no art found: " + art + "/sprites holds no PNG", 0),
                      0u)
                << r.out;
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
            EXPECT_TRUE(Has(r, "TESSAROO_ASSET_DIR")) << r.out;
            EXPECT_FALSE(fs::exists(dir / "x.png"));
        }
    }
}

TEST(CommandLine, AnEmptyDataFolderIsRefusedBeforeAnythingIsWritten) {
    test::TestDir dir;
    const std::string player = PlayerEnv(dir);
    struct Case {
        std::string prefix, args, message;
    };
    const Case cases[] = {
        {player, "--headless --autoplay 1 --data-dir ''", "--data-dir is empty"},
        {player + " TESSAROO_DATA_DIR=", "--headless --autoplay 1",
         "TESSAROO_DATA_DIR is set but empty"},
        {player + " TESSAROO_DATA_DIR= SDL_VIDEODRIVER=offscreen", "--first-frame-exit",
         "TESSAROO_DATA_DIR is set but empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + " " + c.args);
        ProgramRun r = Tessaroo(c.prefix, c.args);
        EXPECT_EQ(r.exit_code, 2) << r.out;
        EXPECT_TRUE(Has(r, c.message)) << r.out;
        EXPECT_TRUE(Entries(dir / "home").empty()) << "the player's folder stays untouched";
    }
}

TEST(CommandLine, HeadlessRunsKeepNothingUnlessAFolderIsNamed) {
    test::TestDir dir;
    const std::string player = PlayerEnv(dir);
    ProgramRun plain = Tessaroo(player, "--headless --autoplay 2 --seed 7");
    EXPECT_EQ(plain.exit_code, 0) << plain.out;
    ProgramRun env = Tessaroo(player + " TESSAROO_DATA_DIR='" + (dir / "env").string() + "'",
                              "--headless --autoplay 2 --seed 7");
    EXPECT_EQ(env.exit_code, 0) << env.out;
    EXPECT_TRUE(Entries(dir / "home").empty());
    EXPECT_FALSE(fs::exists(dir / "env"));

    ProgramRun named = Tessaroo(
        player, "--headless --autoplay 2 --seed 7 --data-dir '" + (dir / "named").string() + "'");
    EXPECT_EQ(named.exit_code, 0) << named.out;
    EXPECT_TRUE(fs::exists(dir / "named" / "prefs.db"));
    EXPECT_TRUE(fs::exists(dir / "named" / "profile.db")) << "the games' statistics";
    EXPECT_TRUE(Entries(dir / "home").empty());
}

// The whole program, with another user's link planted where its lock file goes: the file the
// link leads to keeps every byte, and the game still plays and keeps its stores.
TEST(CommandLine, ALinkPlantedAtTheLockFileIsNeverWrittenThrough) {
    test::TestDir dir;
    const fs::path data = dir / "data", victim = dir / "someone_elses.txt";
    fs::create_directories(data);
    test::write_bytes(victim, "not the game's to write");
    fs::create_symlink(victim, data / "tessaroo.lock");
    ProgramRun run = Tessaroo(
        PlayerEnv(dir), "--headless --autoplay 1 --seed 7 --data-dir '" + data.string() + "'");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(test::read_bytes(victim), "not the game's to write");
    EXPECT_TRUE(fs::is_symlink(data / "tessaroo.lock")) << "left as it was found";
    EXPECT_TRUE(fs::exists(data / "prefs.db")) << run.out;
}

// A mistake on the command line exits with 2 and two lines: the reason, and where the options
// are. The usage itself would push the reason off the screen.
TEST(CommandLine, AMistakeIsTheReasonAndAPointerToHelp) {
    test::TestDir dir;
    const std::string shot = (dir / "x.png").string();
    const std::string player = PlayerEnv(dir);
    struct Case {
        std::string prefix, args, reason;
    };
    const Case cases[] = {
        {"", "--headless --screenshot '" + shot + "'",
         "--headless and --screenshot do not go together"},
        {"", "--screenshot '" + shot + "' --scene menu", "--scene takes home, play"},
        {"", "--headless --seed 1 --seed 1", "--seed is given twice"},
        {"", "--no-such-option", "unknown option '--no-such-option'"},
        {player + " TESSAROO_DATA_DIR=", "--headless --autoplay 1",
         "TESSAROO_DATA_DIR is set but empty"},
        // The picture is PNG whatever the name says, so another name is refused.
        {"", "--screenshot '" + (dir / "x.jpg").string() + "' --scene home",
         "--screenshot writes PNG only: name a file ending in .png, not '"},
        {"", "--screenshot '" + (dir / "x").string() + "'", "--screenshot writes PNG only"},
        {"", "--screenshot '" + (dir / "x.png.tmp").string() + "'", "--screenshot writes PNG only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix + " " + c.args);
        ProgramRun r = Tessaroo(c.prefix, c.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out.rfind("tessaroo: " + c.reason, 0), 0u) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
        EXPECT_TRUE(r.out.ends_with("\nRun 'tessaroo --help' to see the options.\n")) << r.out;
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"home"});
    }
    // Any case of .png will do.
    ProgramRun upper = Tessaroo("", "--screenshot '" + (dir / "X.PNG").string() + "' --scene home");
    EXPECT_EQ(upper.exit_code, 0) << upper.out;
    EXPECT_EQ(test::read_bytes(dir / "X.PNG").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The picture in the README, then the ways a write can fail: each exits 1 with the system's
// reason and leaves the folder as it was, with no half-written file or temporary behind.
TEST(Screenshot, WrittenWholeOrNotAtAll) {
    test::TestDir dir;
    const std::string shot = (dir / "shot.png").string();
    ProgramRun ok =
        Tessaroo("", "--screenshot '" + shot + "' --autoplay-moves 33 --frames 1 --seed 8 --hold");
    ASSERT_EQ(ok.exit_code, 0) << ok.out;
    EXPECT_TRUE(Has(ok, "screenshot=" + shot + " score=")) << ok.out;
    EXPECT_EQ(test::read_bytes(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"shot.png"});

    // A folder that does not exist fails before the run: this one would last for hours.
    ProgramRun missing = Tessaroo(
        "timeout 60", "--screenshot '" + (dir / "no" / "x.png").string() + "' --frames 100000000");
    EXPECT_EQ(missing.exit_code, 1) << missing.out;
    EXPECT_TRUE(Has(missing, "No such file or directory")) << missing.out;

    fs::create_directory(dir / "folder.png");
    ProgramRun folder = Tessaroo("", "--screenshot '" + (dir / "folder.png").string() + "'");
    EXPECT_EQ(folder.exit_code, 1);
    EXPECT_TRUE(Has(folder, "Is a directory")) << folder.out;
    fs::remove(dir / "folder.png");

    // The disk fills up mid-write (a file size limit stands in for it).
    test::write_bytes(shot, "the older picture");
    ProgramRun full = Tessaroo("trap '' XFSZ; ulimit -f 16;", "--screenshot '" + shot + "'");
    EXPECT_EQ(full.exit_code, 1) << full.out;
    EXPECT_TRUE(Has(full, "File too large")) << full.out;
    EXPECT_FALSE(Has(full, "screenshot="));
    EXPECT_EQ(test::read_bytes(shot), "the older picture");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"shot.png"});
}

// An asset folder is named from outside: FIFOs in it where the font list, the sprites, the icon
// and a font face go are each reported, or passed over for the next face, and never waited on.
TEST(Screenshot, AnAssetFolderOfFifosIsReportedNotWaitedOn) {
    test::TestDir dir;
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "sprites");
    for (const auto& e : fs::directory_iterator(fs::path(TESS_ASSET_DIR) / "sprites"))
        ASSERT_EQ(::mkfifo((assets / "sprites" / e.path().filename()).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((assets / "fonts.conf").c_str(), 0600), 0);
    const std::string shot = (dir / "shot.png").string();
    const std::string run = "--screenshot '" + shot + "' --frames 1 --seed 3";
    ProgramRun fifos =
        Tessaroo("TESSAROO_ASSET_DIR='" + assets.string() + "' timeout -s KILL 20", run);
    EXPECT_EQ(fifos.exit_code, 0) << fifos.out;
    for (const std::string& says :
         {"Font list: " + (assets / "fonts.conf").string() + " is a FIFO, not a file;",
          (assets / "sprites" / "board.png").string() + " (is a FIFO, not a file)"})
        EXPECT_TRUE(Has(fifos, says)) << says << "\n" << fifos.out;
    EXPECT_EQ(test::read_bytes(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The art as shipped, but the font list's first face for every text is a FIFO.
    const fs::path fonts = dir / "fonts";
    fs::create_directories(fonts);
    fs::create_directory_symlink(fs::path(TESS_ASSET_DIR) / "sprites", fonts / "sprites");
    ASSERT_EQ(::mkfifo((fonts / "face.ttf").c_str(), 0600), 0);
    const std::string face = (fonts / "face.ttf").string();
    test::write_bytes(fonts / "fonts.conf", "display = " + face + "\nKorean = " + face + "\n");
    ProgramRun face_run =
        Tessaroo("TESSAROO_ASSET_DIR='" + fonts.string() + "' timeout -s KILL 20", run);
    EXPECT_EQ(face_run.exit_code, 0) << face_run.out;
}

// Each screen a screenshot names comes up through the game's own flow, seeded or not.
TEST(Screenshot, EveryNamedScreenComesUp) {
    test::TestDir dir;
    for (const char* scene : {"home", "play", "pause", "continue", "end", "newbest", "rateus",
                              "quit", "save", "saving", "stats", "interstitial", "rewarded",
                              "appopen", "cross", "leaderboard", "achievements", "toast"}) {
        const std::string shot = (dir / (std::string(scene) + ".png")).string();
        ProgramRun r = Tessaroo("", "--screenshot '" + shot + "' --scene " + scene + " --seed 5");
        EXPECT_EQ(r.exit_code, 0) << scene << ": " << r.out;
        // Its one line, and no warning: a screenshot has nothing to complain of.
        EXPECT_EQ(r.out.rfind("screenshot=" + shot + " score=", 0), 0u) << scene << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << scene << ": " << r.out;
        EXPECT_EQ(test::read_bytes(shot).substr(0, 8), "\x89PNG\r\n\x1a\n") << scene;
    }
}

}  // namespace
