#include "app/headless_run.h"

#include "app/game_settings.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "bot/autoplay.h"
#include "platform/data_dir.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sqlite/sqlite_prefs.h"
#include "scene/process_state.h"
#include "scene/scene_designer.h"
#include "screens/game_play.h"

namespace tess {

namespace {
constexpr double kDt = 1.0 / 60.0;

int RunFrames(eng::Engine& engine, const SceneHandles& h, const eng::RecordingAudioOut& heard,
              int frames) {
    for (int i = 0; i < frames; ++i)
        engine.step(kDt);
    int tray = static_cast<int>(h.gamePlay->TrayPieces().size());
    int filled = 0;
    for (const auto& c : h.board->BlockList)
        filled += c->isFilled;
    std::printf("frames=%d time=%.3fs nodes=%d cells=%zu filled=%d tray=%d score=%d sounds=%lld\n",
                frames, engine.time(), engine.scene().node_count(), h.board->BlockList.size(),
                filled, tray, h.gamePlay->Score, heard.total());
    return 0;
}

int RunAutoplay(eng::Engine& engine, const SceneHandles& h, int games) {
    Autoplayer bot(engine, h, kDt);
    long long total_score = 0, total_moves = 0;
    int max_score = 0;
    for (int g = 1; g <= games; ++g) {
        GameResult r = bot.PlayGame();
        std::printf("game=%d score=%d moves=%d lines=%d\n", g, r.score, r.moves, r.lines);
        total_score += r.score;
        total_moves += r.moves;
        if (r.score > max_score) max_score = r.score;
    }
    double n = games > 0 ? games : 1;
    std::printf("games=%d mean_score=%.1f max_score=%d mean_moves=%.1f\n", games, total_score / n,
                max_score, total_moves / n);
    return 0;
}
}  // namespace

int RunHeadless(const Options& options) {
    eng::set_log_quiet(true);
    ResetProcessState();
    // Held until the engine and its store are gone: one copy of the game per data folder.
    std::filesystem::path data_dir;
    std::optional<eng::DataDirLock> lock;
    if (options.data_dir) {
        data_dir = eng::resolve_data_dir(GameDataDir(), options.data_dir);
        if (lock.emplace(data_dir).taken()) {
            std::fprintf(stderr, "tessaroo: %s\n", lock->why().c_str());
            return 1;
        }
    }
    eng::Engine engine;
    engine.random().seed(options.seed.value_or(1));
    // No speakers here: the clips played are recorded instead.
    eng::RecordingAudioOut heard;
    engine.audio().set_output(&heard);
    // Headless runs leave the player's own records alone unless a folder is named.
    if (options.data_dir)
        engine.seams().prefs.install(
            eng::SqlitePrefStore::open(eng::data_file(data_dir, "prefs.db")));
    engine.scene().set_screen_size(720, 1280);
    SceneHandles h = BuildScene(engine, SceneOptions{});
    if (options.autoplay) return RunAutoplay(engine, h, *options.autoplay);
    return RunFrames(engine, h, heard, options.frames.value_or(60));
}

}  // namespace tess
