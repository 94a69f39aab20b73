#include "app/headless_run.h"

#include "app/cross_setup.h"
#include "app/game_settings.h"
#include "app/start_up.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bot/autoplay.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/build/scene_designer.h"
#include "game/play/game_play.h"
#include "game/records/entity.h"
#include "game/services/cloud_save.h"
#include "game/services/cross_app.h"
#include "host/curl/curl_web_client.h"
#include "host/desktop/folder_saved_games.h"
#include "host/desktop/house_ads.h"
#include "seams/ads.h"
#include "seams/device_actions.h"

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
                filled, tray, h.gamePlay->scoring.Score, heard.total());
    return 0;
}

// Lets the start-up check look for a stored game, presses the resume control when it shows, runs
// the frames and prints the usual line; then the board as it came back, row by row ('#' filled),
// and the tray's pieces by slot ('-' for none).
int RunResume(eng::Engine& engine, const SceneHandles& h, const eng::RecordingAudioOut& heard,
              int frames) {
    for (int i = 0; i < 30; ++i)  // the check runs 0.2 s in
        engine.step(kDt);
    const eng::Node* resume = h.gamePlay->screens.UI_Button_resume;
    const bool offered = resume && resume->active_in_hierarchy();
    if (offered) h.gamePlay->OnResumeButton();
    RunFrames(engine, h, heard, frames);
    std::string board(64, '.');
    for (const auto& c : h.board->BlockList)
        if (c->isFilled && c->rowId >= 0 && c->rowId < 8 && c->columnId >= 0 && c->columnId < 8)
            board[static_cast<std::size_t>(c->rowId * 8 + c->columnId)] = '#';
    std::string tray;
    for (const std::string& name : h.gamePlay->CurrentGame().tray)
        tray += (tray.empty() ? "" : ",") + (name.empty() ? std::string("-") : name);
    std::printf("resumed=%d board=%s tray=%s\n", offered && Entity::IsPlaying ? 1 : 0,
                board.c_str(), tray.c_str());
    return 0;
}

int RunAutoplay(eng::Engine& engine, const SceneHandles& h, int games, bool accept_continue) {
    Autoplayer bot(engine, h, kDt);
    bot.accept_continue = accept_continue;
    long long total_score = 0, total_moves = 0, continues = 0;
    int max_score = 0;
    for (int g = 1; g <= games; ++g) {
        GameResult r = bot.PlayGame();
        std::printf("game=%d score=%d moves=%d lines=%d\n", g, r.score, r.moves, r.lines);
        total_score += r.score;
        total_moves += r.moves;
        continues += r.continues;
        if (r.score > max_score) max_score = r.score;
    }
    double n = games > 0 ? games : 1;
    std::printf("games=%d mean_score=%.1f max_score=%d mean_moves=%.1f continues=%lld\n", games,
                total_score / n, max_score, total_moves / n, continues);
    return 0;
}

// Presses the cloud-save popup's save or load button once the home screen is up, then waits
// for the slot's answer: prints the toast it ended with and the best score.
int RunCloud(eng::Engine& engine, const SceneHandles& h, const eng::RecordingDeviceActions& device,
             eng::FolderSavedGames* folder, bool save) {
    for (int i = 0; i < 60; ++i)
        engine.step(kDt);
    h.gamePlay->OpenGameSavePop();
    for (int i = 0; i < 30; ++i)
        engine.step(kDt);
    if (save)
        h.gamePlay->OnGameSave();
    else
        h.gamePlay->OnGameLoad();
    auto* cloud = CGoogleplayGameServiceManager::instance.get();
    // Each round lets the worker finish, then hands its answer to the game.
    for (int round = 0; round < 20 && cloud; ++round) {
        if (folder && !folder->wait_idle(std::chrono::seconds(10))) break;
        engine.step(kDt);
        const eng::Node* overlay = save ? cloud->POP_saving : cloud->POP_loading;
        if (!device.toasts.empty() && !(overlay && overlay->active_self())) break;
    }
    const std::string toast = device.toasts.empty() ? "(none)" : device.toasts.back();
    std::printf("cloud=%s toast=\"%s\" best=%d\n", save ? "save" : "load", toast.c_str(),
                h.gamePlay->scoring.BestScore);
    return toast == Text(CGoogleplayGameServiceManager::kSaveSuccessToast) ||
                   toast == Text(CGoogleplayGameServiceManager::kLoadSuccessToast)
               ? 0
               : 1;
}
// Simulated time runs far ahead of the network: once the frames are done, lets the check's
// downloads finish and their answers reach the game, then reports what the check left.
void SettleCross(eng::Engine& engine, eng::CurlWebClient& web) {
    auto busy = [] { return CrossApp::instance && CrossApp::instance->Downloading(); };
    // Every download ends by its own timeout; this only keeps a stuck run from waiting forever.
    for (int round = 0; round < 10000; ++round) {
        const bool idle = web.wait_idle(std::chrono::minutes(2));
        engine.step(kDt);
        if (idle && !engine.main_thread().has_pending() && !busy()) break;
    }
    const CrossApp* cross = CrossApp::instance;
    const CrossPop* pop = cross && cross->Pop ? cross->Pop->get<CrossPop>() : nullptr;
    const bool shown = pop && cross->Pop->active_self();
    std::printf("cross_version=%d cross_popup=%s\n", cross ? cross->CrossVersion : 0,
                shown ? pop->URLCross.c_str() : "none");
}
}  // namespace

int RunHeadless(const Options& options) {
    eng::set_log_quiet(true);
    StartUpFolders folders;
    if (auto rc = OpenStartUpFolders(options, /*player_folders=*/false, folders)) return *rc;
    eng::Engine engine;
    const auto [seams, web] =
        StartGame(engine, options.seed.value_or(1), folders, PickLanguage(options));
    // No speakers here: the clips played are recorded instead.
    eng::RecordingAudioOut heard;
    engine.audio().set_output(&heard);
    // The phone's stand-ins hear the player's wishes as the window's clients do: offline the
    // device reports no network, and offline or without ads every ad load fails.
    if (folders.offline)
        dynamic_cast<eng::RecordingDeviceActions&>(seams.device()).reachability =
            eng::Reachability::not_reachable;
    if (folders.offline || options.no_ads)
        dynamic_cast<eng::RecordingAdClient&>(seams.ads())
            .set_load_error(eng::AdError{.code = eng::DesktopAdClient::kNetworkError,
                                         .message = options.no_ads
                                                        ? "Network error: ads are off"
                                                        : "Network error: no connection"});
    // Headless runs leave the player's own records and cloud folder alone unless one is named.
    eng::FolderSavedGames* folder = nullptr;
    if (folders.cloud_dir) {
        auto client =
            std::make_unique<eng::FolderSavedGames>(engine.main_thread(), *folders.cloud_dir);
        folder = client.get();
        seams.saved_games.install(std::move(client));
    }
    engine.scene().set_screen_size(720, 1280);
    SceneHandles h = BuildScene(engine, SceneOptions{.cross_server = folders.cross.server});
    if (options.cloud_save || options.cloud_load)
        return RunCloud(engine, h, dynamic_cast<const eng::RecordingDeviceActions&>(seams.device()),
                        folder, options.cloud_save);
    if (options.resume) return RunResume(engine, h, heard, options.frames.value_or(120));
    if (options.autoplay)
        return RunAutoplay(engine, h, *options.autoplay,
                           options.continue_answer == ContinueAnswer::accept);
    const int rc = RunFrames(engine, h, heard, options.frames.value_or(60));
    if (web) SettleCross(engine, *web);
    return rc;
}

}  // namespace tess
