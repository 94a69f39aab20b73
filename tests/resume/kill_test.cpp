// The real program killed mid-game with SIGKILL and started again: whatever game its store held
// at the moment of the kill comes back, board, tray and score, through the resume control.
//
// The kill comes at a random point of the game's progress, measured by how much it has written
// (its store's writes), not by a clock. TESS_KILL_REPEATS sets how many kills one run makes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/build/piece_table.h"
#include "game/records/game_data_manager.h"
#include "game/records/pref_keys.h"
#include "host/sqlite/sqlite_prefs.h"
#include "host/sqlite/sqlite_profile.h"
#include "program_run.h"
#include "sqlite/test_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

// Bytes the process has written so far (its /proc io count); 0 once it is gone.
std::uintmax_t Written(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uintmax_t value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

// Starts the bot on an endless run of games in `dir` and kills it once it has written `growth`
// more bytes than at the end of its first game. False if it ended by itself first.
bool PlayAndKill(const fs::path& dir, unsigned seed, std::uintmax_t growth) {
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string dataDir = dir.string(), seedText = std::to_string(seed);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(TESS_BINARY, TESS_BINARY, "--headless", "--data-dir", dataDir.c_str(), "--autoplay",
              "1000000", "--seed", seedText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // The first game's line: the store is open and a game has been played through.
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const std::uintmax_t target = Written(pid) + growth;
    bool alive = true;
    char drain[4096];
    int lines = 0;
    while (alive && Written(pid) < target && lines < 1000) {
        for (ssize_t n; (n = read(out[0], drain, sizeof drain)) > 0;)
            for (ssize_t i = 0; i < n; ++i)
                lines += drain[i] == '\n';
        alive = waitpid(pid, nullptr, WNOHANG) == 0;
    }
    if (alive) kill(pid, SIGKILL);
    int status = 0;
    if (alive) waitpid(pid, &status, 0);
    close(out[0]);
    return alive && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::vector<std::string> TemplateNames() {
    std::vector<std::string> names;
    const auto& kinds = PieceKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k)
        names.push_back("Piece_" + std::to_string(k) + "_" + std::string(kinds[k].name));
    return names;
}

// What the restarted game must show: the summary's fields and the board and tray line.
struct Expected {
    bool resumed = false;
    int filled = 0;
    int score = 0;
    std::string board = std::string(64, '.');
    std::string tray = "-,-,-";
};

Expected FromStore(const fs::path& dir) {
    auto store = eng::SqlitePrefStore::open(dir / "prefs.db");
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(store->integrity_ok());
    const std::string text = store->get_string(PrefKeys::GameData);
    Expected e;
    if (text.empty()) return e;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text.c_str())) << text;
    std::string why;
    const auto game = GameDataManager::ReadGameDocument(doc, TemplateNames(), why);
    EXPECT_TRUE(game) << why << "\n" << text;
    if (!game) return e;
    EXPECT_FALSE(game->cells.empty()) << "a stored game keeps a filled cell, or the check drops it";
    // Killed as the game ended, between counting it and removing its document: the check drops
    // a document whose game is counted.
    if (eng::SqlitePlayerProfile::open(dir / "profile.db")->counted(game->id)) return e;
    e.resumed = true;
    e.score = game->score;
    e.filled = static_cast<int>(game->cells.size());
    for (const auto& cell : game->cells)
        e.board[static_cast<std::size_t>(cell.row * 8 + cell.column)] = '#';
    e.tray.clear();
    for (const std::string& name : game->tray)
        e.tray += (e.tray.empty() ? "" : ",") + (name.empty() ? std::string("-") : name);
    return e;
}

std::string Field(const std::string& out, const std::string& name) {
    const auto at = out.find(" " + name + "=");
    if (at == std::string::npos) return "(missing)";
    const auto from = at + name.size() + 2;
    return out.substr(from, out.find_first_of(" \n", from) - from);
}

TEST(KilledGame, ComesBackAsItsStoreHeldItAtTheKill) {
    const char* repeats = std::getenv("TESS_KILL_REPEATS");
    const int kills = repeats ? std::atoi(repeats) : 5;
    test::TestDir dir;
    std::mt19937 rng(std::random_device{}());
    int resumed = 0;
    for (int i = 0; i < kills; ++i) {
        const unsigned seed = rng() % 100000;
        const std::uintmax_t growth = rng() % (8 * 1024 * 1024);
        SCOPED_TRACE("kill " + std::to_string(i) + ", seed " + std::to_string(seed) + ", after " +
                     std::to_string(growth) + " more bytes written");
        ASSERT_TRUE(PlayAndKill(dir.path(), seed, growth)) << "the game ended before the kill";
        const Expected want = FromStore(dir.path());
        const test::ProgramRun run =
            test::RunCommand(test::TessarooPath() + " --headless --resume --data-dir '" +
                             dir.path().string() + "' 2>&1");
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(Field(run.out, "filled"), std::to_string(want.filled)) << run.out;
        EXPECT_EQ(Field(run.out, "score"), std::to_string(want.score)) << run.out;
        const auto line = run.out.find("resumed=");
        ASSERT_NE(line, std::string::npos) << run.out;
        const std::string report = " " + run.out.substr(line);
        EXPECT_EQ(Field(report, "resumed"), want.resumed ? "1" : "0") << run.out;
        EXPECT_EQ(Field(report, "board"), want.board) << run.out;
        EXPECT_EQ(Field(report, "tray"), want.tray) << run.out;
        resumed += want.resumed;
    }
    RecordProperty("resumed", resumed);
    std::printf("kills=%d resumed=%d\n", kills, resumed);
}

}  // namespace
}  // namespace tess
